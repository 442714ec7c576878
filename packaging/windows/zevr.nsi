; The Windows installer of the Zevrolan tools: zevr-play.exe, zevr-mux.exe
; (when the build has it), zevrff.dll, the sample recording, README, the
; manuals in docs\ and licence, into one folder, and on request a copy of
; zevrff.dll in a RealSystem host's plug-in folder. Built by the
; windows-packages target, which writes DOCS_NSH with the docs' names:
;   makensis -DVERSION=1.0.0 -DSTAGE=<install folder> -DOUTFILE=<setup.exe> -DDOCS_NSH=<docs_files.nsh>
;            [-DWITH_MUX] zevr.nsi
;
; Silent use:
;   zevr-1.0.0-win32-setup.exe /S [/PLUGINDIR=C:\path\to\Plugins] [/D=C:\install\folder]
;   Uninstall.exe /S
; /D must come last and unquoted, as NSIS wants it.

Unicode true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!ifndef VERSION | STAGE | OUTFILE | DOCS_NSH
  !error "VERSION, STAGE, OUTFILE and DOCS_NSH must be defined"
!endif
!include "${DOCS_NSH}"

!define PRODUCT "Zevrolan"
!define COMPANY "Zevrolan Systems"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\zevr"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}.0"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 Zevrolan Systems. All rights reserved."

; The plug-in folder the user named; empty for none.
Var PluginDir
; "1" when the installer made that folder, so that the uninstaller may
; remove it again once it is empty.
Var PluginDirMade
Var PluginCheckbox
Var PluginText
Var PluginBrowse

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE"
!insertmacro MUI_PAGE_DIRECTORY
Page custom PluginPageShow PluginPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  StrCpy $PluginDir ""
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/PLUGINDIR=" $1
  ${IfNot} ${Errors}
    StrCpy $PluginDir $1
  ${EndIf}
FunctionEnd

; A page that offers to copy zevrff.dll into a RealSystem host's plug-in
; folder, the folder that the host's plug-in settings name.
Function PluginPageShow
  !insertmacro MUI_HEADER_TEXT "RealSystem plug-in" "Register the plug-in with a RealSystem host."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "A RealSystem host loads every plug-in in its plug-in folder at its next start. To let it open .zevr files, the installer can copy zevrff.dll there as well."
  Pop $0
  ${NSD_CreateCheckbox} 0 40u 100% 12u "&Copy zevrff.dll into this plug-in folder:"
  Pop $PluginCheckbox
  ${NSD_CreateDirRequest} 0 56u 75% 12u "$PluginDir"
  Pop $PluginText
  ${NSD_CreateBrowseButton} 77% 55u 23% 14u "B&rowse..."
  Pop $PluginBrowse
  ${NSD_OnClick} $PluginBrowse PluginPageBrowse
  ${If} $PluginDir != ""
    ${NSD_Check} $PluginCheckbox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function PluginPageBrowse
  ${NSD_GetText} $PluginText $0
  nsDialogs::SelectFolderDialog "RealSystem plug-in folder" $0
  Pop $0
  ${If} $0 != "error"
    ${NSD_SetText} $PluginText $0
    ${NSD_Check} $PluginCheckbox
  ${EndIf}
FunctionEnd

Function PluginPageLeave
  ${NSD_GetState} $PluginCheckbox $0
  ${NSD_GetText} $PluginText $1
  ${If} $0 == ${BST_CHECKED}
    ${If} $1 == ""
      MessageBox MB_ICONEXCLAMATION "Name the plug-in folder, or clear the check box."
      Abort
    ${EndIf}
    StrCpy $PluginDir $1
  ${Else}
    StrCpy $PluginDir ""
  ${EndIf}
FunctionEnd

Section "Zevrolan tools"
  SetOutPath "$INSTDIR"
  File "${STAGE}/zevr-play.exe"
!ifdef WITH_MUX
  File "${STAGE}/zevr-mux.exe"
!endif
  File "${STAGE}/zevrff.dll"
  File "${STAGE}/sample.zevr"
  File "${STAGE}/README.md"
  File "${STAGE}/LICENSE"
  SetOutPath "$INSTDIR\docs"
  !insertmacro ZEVR_DOCS_INSTALL
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ${If} $PluginDir != ""
    StrCpy $PluginDirMade "0"
    ${IfNot} ${FileExists} "$PluginDir\*.*"
      StrCpy $PluginDirMade "1"
    ${EndIf}
    SetOutPath "$PluginDir"
    File "${STAGE}/zevrff.dll"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PluginFolder" "$PluginDir"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PluginFolderMade" "$PluginDirMade"
    SetOutPath "$INSTDIR"
  ${EndIf}
SectionEnd

; Only what the installer put there goes: named files, and folders only
; when they are empty afterwards, so nothing of the user's is ever deleted.
Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PluginFolder"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "PluginFolderMade"
  ${If} $0 != ""
    Delete "$0\zevrff.dll"
    ${If} $1 == "1"
      RMDir "$0"
    ${EndIf}
  ${EndIf}

  Delete "$INSTDIR\zevr-play.exe"
!ifdef WITH_MUX
  Delete "$INSTDIR\zevr-mux.exe"
!endif
  Delete "$INSTDIR\zevrff.dll"
  Delete "$INSTDIR\sample.zevr"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  !insertmacro ZEVR_DOCS_DELETE
  RMDir "$INSTDIR\docs"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
