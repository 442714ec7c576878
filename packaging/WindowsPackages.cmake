# The Windows packages, made by every build of the windows preset (target
# windows-packages, into build/windows/packages):
#   zevr-<version>-win32.zip        the install folder as it is, zipped
#   zevr-<version>-win32-setup.exe  the NSIS installer (zevr.nsi)
# Both are made from one staging install, so they hold what the install rules
# say and nothing else.
set(ZEVR_PACKAGE_DIR ${PROJECT_BINARY_DIR}/packages)
set(ZEVR_PACKAGE_BASENAME zevr-${PROJECT_VERSION}-win32)
set(stage_root ${CMAKE_CURRENT_BINARY_DIR}/stage)
set(stage ${stage_root}/${ZEVR_PACKAGE_BASENAME})
file(MAKE_DIRECTORY ${stage_root})
set(zip ${ZEVR_PACKAGE_DIR}/${ZEVR_PACKAGE_BASENAME}.zip)
set(setup ${ZEVR_PACKAGE_DIR}/${ZEVR_PACKAGE_BASENAME}-setup.exe)

set(shipped zevr-play zevrff)
set(with_mux)
if(ZEVR_SHIPS_MUX)
    list(APPEND shipped zevr-mux)
    set(with_mux -DWITH_MUX)
endif()

# The docs' names for the installer, which installs and uninstalls each by
# name, so that the uninstaller never deletes a file it did not bring.
set(docs_nsh ${CMAKE_CURRENT_BINARY_DIR}/docs_files.nsh)
set(docs_install "!macro ZEVR_DOCS_INSTALL\n")
set(docs_delete "!macro ZEVR_DOCS_DELETE\n")
foreach(doc ${docs})
    get_filename_component(name ${doc} NAME)
    string(APPEND docs_install "  File \"\${STAGE}/docs/${name}\"\n")
    string(APPEND docs_delete "  Delete \"$INSTDIR\\docs\\${name}\"\n")
endforeach()
string(APPEND docs_install "!macroend\n")
string(APPEND docs_delete "!macroend\n")
file(CONFIGURE OUTPUT ${docs_nsh} CONTENT "${docs_install}${docs_delete}" @ONLY)

add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEVR_PACKAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${ZEVR_PACKAGE_BASENAME}
    WORKING_DIRECTORY ${stage_root}
    DEPENDS ${shipped} ${PROJECT_SOURCE_DIR}/samples/sample.zevr ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/LICENSE ${docs}
    COMMENT "Writing ${ZEVR_PACKAGE_BASENAME}.zip"
    VERBATIM)
set(outputs ${zip})

find_program(ZEVR_MAKENSIS makensis)
if(ZEVR_MAKENSIS)
    add_custom_command(OUTPUT ${setup}
        COMMAND ${ZEVR_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${stage} -DOUTFILE=${setup}
                -DDOCS_NSH=${docs_nsh} ${with_mux} ${CMAKE_CURRENT_SOURCE_DIR}/windows/zevr.nsi
        DEPENDS ${zip} ${CMAKE_CURRENT_SOURCE_DIR}/windows/zevr.nsi ${docs_nsh}
        COMMENT "Writing ${ZEVR_PACKAGE_BASENAME}-setup.exe"
        VERBATIM)
    list(APPEND outputs ${setup})
else()
    message(WARNING "makensis is not installed: no Windows installer is made (cmake/setup.sh installs nsis)")
endif()
add_custom_target(windows-packages ALL DEPENDS ${outputs})
