# All warnings on, for every target of the project. They stop the build only
# when ZEVR_WERROR asks for it (our presets and CI do): a packager's plain
# build with another compiler release must not fail on a warning it adds.
option(ZEVR_WERROR "Treat compiler warnings as errors" OFF)

add_library(zevr_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zevr_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                                                   $<$<BOOL:${ZEVR_WERROR}>:-Werror>)
endif()
# GCC 12 at -O3 inlines std::string's operator+ and then takes the copy of a
# literal for an overlapping one (-Wrestrict inside char_traits.h, GCC bug
# 105329, fixed in GCC 13); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(zevr_warnings INTERFACE -Wno-restrict)
endif()

# The module's own code is held to more: no implicit narrowing.
add_library(zevr_strict_warnings INTERFACE)
target_link_libraries(zevr_strict_warnings INTERFACE zevr_warnings)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zevr_strict_warnings INTERFACE -Wconversion -Wsign-conversion -Wold-style-cast
                                                          -Wcast-align -Wnull-dereference)
endif()
