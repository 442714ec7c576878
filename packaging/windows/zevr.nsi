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
; Each option may come quoted, one argument each as programs that build a
; command line send it ("/D=C:\Program Files\Zevrolan"), and then ends at
; its closing quote; unquoted, as a person types it, its value runs up to
; the next option, spaces and all.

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
; The outermost folder that the installer made for the plug-in folder and
; for the install folder (their missing parents among them); empty when the
; folder was there. The uninstaller removes these again, and only these, as
; far as they are empty.
Var PluginDirMade
Var InstallDirMade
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

; The value of option $R1 ("/PLUGINDIR=") in the parameters $R0, into $R2;
; the error flag when the option is not there. Quoted ("/NAME=VALUE") it
; ends at its closing quote; unquoted it runs to the next option (" /" or
; ' "/'), less the spaces at its end. Uses $R3 to $R7.
Function ReadOption
  StrLen $R3 $R1
  StrLen $R4 $R0
  StrCpy $R5 0
  find:
    IntCmp $R5 $R4 missing 0 missing
    StrCpy $R6 $R0 $R3 $R5
    ${If} $R6 == $R1
      ; At the start, after a space or after an opening quote.
      ${If} $R5 == 0
        StrCpy $R7 ""
        Goto found
      ${EndIf}
      IntOp $R6 $R5 - 1
      StrCpy $R7 $R0 1 $R6
      ${If} $R7 == " "
      ${OrIf} $R7 == '"'
        Goto found
      ${EndIf}
    ${EndIf}
    IntOp $R5 $R5 + 1
    Goto find
  found:
    IntOp $R5 $R5 + $R3
    StrCpy $R6 $R5
    ${If} $R7 == '"'
      ; Up to the closing quote, or the end.
      quoted:
        IntCmp $R6 $R4 cut 0 cut
        StrCpy $R3 $R0 1 $R6
        StrCmp $R3 '"' cut
        IntOp $R6 $R6 + 1
        Goto quoted
    ${EndIf}
    ; Up to the next option.
    plain:
      IntCmp $R6 $R4 cut 0 cut
      StrCpy $R3 $R0 2 $R6
      StrCmp $R3 " /" cut
      StrCpy $R3 $R0 3 $R6
      StrCmp $R3 ' "/' cut
      IntOp $R6 $R6 + 1
      Goto plain
  cut:
    IntOp $R6 $R6 - $R5
    StrCpy $R2 $R0 $R6 $R5
    ; Spaces at the end of an unquoted value belong to the gap before the next option.
    trim:
      StrCpy $R3 $R2 1 -1
      StrCmp $R3 " " 0 done
      StrCpy $R2 $R2 -1
      Goto trim
  done:
    ClearErrors
    Return
  missing:
    StrCpy $R2 ""
    SetErrors
FunctionEnd

; The outermost folder of $R0 that does not exist yet, into $R1; empty when
; $R0 exists. Uses $R2.
Function OutermostMissing
  StrCpy $R1 ""
  up:
    ${If} $R0 == ""
    ${OrIf} ${FileExists} "$R0\*.*"
      Return
    ${EndIf}
    StrCpy $R1 $R0
    ${GetParent} $R0 $R2
    StrCmp $R2 $R0 0 +2
      Return
    StrCpy $R0 $R2
    Goto up
FunctionEnd

Function .onInit
  StrCpy $PluginDir ""
  ${GetParameters} $R0
  StrCpy $R1 "/PLUGINDIR="
  Call ReadOption
  ${IfNot} ${Errors}
    StrCpy $PluginDir $R2
  ${EndIf}
  ; NSIS takes a /D= only unquoted and last; a quoted one is read here. NSIS
  ; itself reads a quoted /D= as running to the end of the line, closing
  ; quote and all, and cuts it from the parameters: that quote goes.
  StrCpy $R1 "/D="
  Call ReadOption
  ${IfNot} ${Errors}
    StrCpy $INSTDIR $R2
  ${EndIf}
  StrCpy $R3 $INSTDIR 1 -1
  ${If} $R3 == '"'
    StrCpy $INSTDIR $INSTDIR -1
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
  ; A folder to start from when none was given: the one RealSystem hosts share.
  ${If} $PluginDir == ""
    ${NSD_CreateDirRequest} 0 56u 75% 12u "$COMMONFILES\Real\Plugins"
  ${Else}
    ${NSD_CreateDirRequest} 0 56u 75% 12u "$PluginDir"
  ${EndIf}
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
  StrCpy $R0 $INSTDIR
  Call OutermostMissing
  StrCpy $InstallDirMade $R1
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
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallFolderMade" "$InstallDirMade"

  ${If} $PluginDir != ""
    StrCpy $R0 $PluginDir
    Call OutermostMissing
    StrCpy $PluginDirMade $R1
    SetOutPath "$PluginDir"
    File "${STAGE}/zevrff.dll"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PluginFolder" "$PluginDir"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "PluginFolderMade" "$PluginDirMade"
    SetOutPath "$INSTDIR"
  ${EndIf}
SectionEnd

; Removes folder $R0 and its parents up to the outermost one the installer
; made, $R1, as far as each is empty; nothing when $R1 is empty. Uses $R2.
Function un.RemoveMadeFolders
  ${If} $R1 == ""
    Return
  ${EndIf}
  up:
    RMDir "$R0"
    StrCmp $R0 $R1 done
    ${GetParent} $R0 $R2
    StrCmp $R2 $R0 done
    StrCmp $R2 "" done
    StrCpy $R0 $R2
    Goto up
  done:
FunctionEnd

; Only what the installer put there goes: named files, and the folders it
; made only when they are empty afterwards, so nothing of the user's is
; ever deleted and no folder that was there before.
Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PluginFolder"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "PluginFolderMade"
  ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallFolderMade"
  ${If} $0 != ""
    Delete "$0\zevrff.dll"
    StrCpy $R0 $0
    StrCpy $R1 $1
    ; A record from an older installer: "1" for the folder itself, "0" for none.
    ${If} $R1 == "1"
      StrCpy $R1 $0
    ${ElseIf} $R1 == "0"
      StrCpy $R1 ""
    ${EndIf}
    Call un.RemoveMadeFolders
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
  StrCpy $R0 $INSTDIR
  StrCpy $R1 $2
  Call un.RemoveMadeFolders
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
