# nlohmann/json is headers only: the Windows build takes the system's
# headers, through a folder that holds them alone (see WindowsBuild.cmake).
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${ZEVR_HOST_HEADERS_DIR}")
endif()
