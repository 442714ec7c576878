# The Debian package, zevr_<version>_amd64.deb, installing into /usr:
#     cpack --preset deb
# (or cpack --config build/default/CPackConfig.cmake -G DEB), written into
# build/default/packages.
set(CPACK_PACKAGE_NAME zevr)
set(CPACK_PACKAGE_VENDOR "Zevrolan Systems")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zevrolan Systems <packages@zevrolan.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zevrolan video recording plug-in for RealSystem, with player and converter")
# The long description: lines of at most 80 characters, an empty line
# between paragraphs.
set(CPACK_PACKAGE_DESCRIPTION "zevrff is a RealSystem file-format plug-in that reads Zevrolan video
recordings (.zevr: RIFF AVI with one video stream and an idx1 index) and
hands every frame to the host as packets of at most 500 bytes.

zevr-play plays a recording through the plug-in as a RealSystem host would
and checks every packet as the renderer would; zevr-mux converts AVI files
into recordings. A sample recording is included.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.zevrolan.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The module has no SONAME and nothing links it; only the programs' and the
# module's own needs make the dependencies.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# zevr-serve loads GStreamer's RTP payloaders at run time: no binary links
# them, so the shared-library dependencies cannot name their package.
if(ZEVR_SHIPS_SERVE)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-good, gstreamer1.0-plugins-base")
endif()

# Debian compresses man pages and the changelog; a plain install keeps them
# as they are, so the package's staging tree is compressed before packing.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/compress_docs.cmake)

include(CPack)
