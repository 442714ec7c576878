# CLI11 is headers only: the Windows build takes the system's headers,
# through a folder that holds them alone (see WindowsBuild.cmake).
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ZEVR_HOST_HEADERS_DIR}")
endif()
