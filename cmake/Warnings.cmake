# All warnings on and fatal, for every target of the project.
add_library(zevr_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zevr_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror)
endif()

# The module's own code is held to more: no implicit narrowing.
add_library(zevr_strict_warnings INTERFACE)
target_link_libraries(zevr_strict_warnings INTERFACE zevr_warnings)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zevr_strict_warnings INTERFACE -Wconversion -Wsign-conversion -Wold-style-cast
                                                          -Wcast-align -Wnull-dereference)
endif()
