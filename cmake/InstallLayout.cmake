# Where an installation puts each part. On Linux the GNU folders under the
# prefix; the module goes into a zevr/ folder of the library folder, off the
# linker's path, since it is loaded, never linked. On Windows everything lies
# in the one install folder, the way zevr-play.exe finds its DLL.
include(GNUInstallDirs)

if(WIN32)
    set(ZEVR_INSTALL_BINDIR .)
    set(ZEVR_INSTALL_MODULEDIR .)
    set(ZEVR_INSTALL_SAMPLEDIR .)
    set(ZEVR_INSTALL_DOCDIR .)
else()
    set(ZEVR_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
    set(ZEVR_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR}/zevr)
    set(ZEVR_INSTALL_SAMPLEDIR ${CMAKE_INSTALL_DATADIR}/zevr)
    set(ZEVR_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

# The module's and the sample's folders seen from the programs' folder, for
# zevr-play to find them wherever the installed tree lies.
function(zevr_relative_to_bindir out dir)
    file(RELATIVE_PATH relative /prefix/${ZEVR_INSTALL_BINDIR} /prefix/${dir})
    if(relative STREQUAL "")
        set(relative .)
    endif()
    set(${out} ${relative} PARENT_SCOPE)
endfunction()
zevr_relative_to_bindir(ZEVR_MODULE_DIR_FROM_PROGRAM ${ZEVR_INSTALL_MODULEDIR})
zevr_relative_to_bindir(ZEVR_SAMPLE_DIR_FROM_PROGRAM ${ZEVR_INSTALL_SAMPLEDIR})
