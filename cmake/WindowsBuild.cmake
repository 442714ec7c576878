# Included right after project(zevr) in the Windows build (the "windows"
# preset): GoogleTest compiled for the target, and every test run under Wine.
if(NOT WIN32)
    message(FATAL_ERROR "WindowsBuild.cmake belongs to a build for Windows; use the mingw-w64-i686 toolchain")
endif()

# GoogleTest from the system's sources, built statically for the target.
set(ZEVR_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources to build for Windows")
set(BUILD_SHARED_LIBS OFF)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest uses Win32 threads on Windows; no winpthread wanted.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ZEVR_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "GoogleTest built by this project" FORCE)
# gtest_main (GTest::gtest_main) is built from a main of our own: it runs the
# tests on a thread that ends, and returns only when every other thread of
# the program has ended by itself, since Wine may crash when the exit has to
# end a thread (see the source).
set_property(TARGET gtest_main PROPERTY SOURCES ${PROJECT_SOURCE_DIR}/tests/wine/gtest_main_ending_last.cpp)
set_property(TARGET gtest_main PROPERTY CXX_STANDARD 20)
target_link_libraries(gtest_main PRIVATE zevr_warnings)

# Header-only libraries serve the target as they are. Their headers are
# reached through a folder of links to them alone, since the host's
# /usr/include must not stand before the target's own C library.
set(ZEVR_HOST_HEADERS_DIR ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${ZEVR_HOST_HEADERS_DIR})
foreach(header_dir CLI nlohmann)
    if(EXISTS /usr/include/${header_dir} AND NOT EXISTS ${ZEVR_HOST_HEADERS_DIR}/${header_dir})
        file(CREATE_LINK /usr/include/${header_dir} ${ZEVR_HOST_HEADERS_DIR}/${header_dir} SYMBOLIC)
    endif()
endforeach()
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "CLI11 headers for the Windows build" FORCE)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/windows CACHE PATH "nlohmann/json headers for the Windows build" FORCE)

# Every test of this build runs a Windows binary under Wine, in a prefix of
# its own inside the build directory.
set(ZEVR_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix for the tests")
set(ZEVR_WINE_RUN ${PROJECT_SOURCE_DIR}/tests/wine/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEVR_WINE_RUN} ${ZEVR_WINE_PREFIX})
# Tests are listed when ctest runs, under Wine, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
# Every test runs while the prefix's server is kept up (fixture wine_server,
# tests/wine/CMakeLists.txt; why, in tests/wine/wine-run.sh).
function(add_test)
    # Each argument passed on as given, an empty one too.
    set(call "_add_test(")
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE ${last})
        set(argument "${ARGV${i}}")
        string(REPLACE "\\" "\\\\" argument "${argument}")
        string(REPLACE "\"" "\\\"" argument "${argument}")
        string(REPLACE "$" "\\$" argument "${argument}")
        string(APPEND call " \"${argument}\"")
    endforeach()
    cmake_language(EVAL CODE "${call})")
    if(ARGV0 STREQUAL "NAME" AND NOT ARGV1 MATCHES "^windows\\.wine_server\\.")
        set_tests_properties(${ARGV1} PROPERTIES FIXTURES_REQUIRED wine_server)
    endif()
endfunction()
# The prefix is made before ctest lists the tests under Wine, since listing
# has a short time limit and making a prefix takes a while.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-prefix-init.cmake
     CONTENT "execute_process(COMMAND \"${ZEVR_WINE_RUN}\" --init \"${ZEVR_WINE_PREFIX}\")\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/wine-prefix-init.cmake)

# Folders that are not built for Windows: their targets stay out of the
# default build; their test folders are left out through ZEVR_TEST_DIRS.
# Every tool is built for Windows now, so the list is empty; a plain variable,
# so that a build folder whose cache still names tools/zevr-mux builds it too.
set(ZEVR_WINDOWS_LEFT_OUT "")

# The tests under tests/ run Windows programs under Wine: label "wine". Tests
# elsewhere (bench-smoke) drive the Linux tools and are no part of this build's
# test run.
function(zevr_label_wine_tests dir)
    set_property(DIRECTORY ${dir} APPEND PROPERTY LABELS wine)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        zevr_label_wine_tests(${subdir})
    endforeach()
endfunction()

function(zevr_finish_windows_build)
    foreach(dir ${ZEVR_WINDOWS_LEFT_OUT})
        # Only a folder that was added (ZEVR_BUILD_TOOLS may leave it out).
        cmake_path(GET dir PARENT_PATH parent)
        get_property(added DIRECTORY ${PROJECT_SOURCE_DIR}/${parent} PROPERTY SUBDIRECTORIES)
        if(${PROJECT_SOURCE_DIR}/${dir} IN_LIST added)
            set_property(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY EXCLUDE_FROM_ALL TRUE)
        endif()
    endforeach()
    if(EXISTS ${PROJECT_SOURCE_DIR}/tests/CMakeLists.txt AND ZEVR_BUILD_TESTS)
        zevr_label_wine_tests(${PROJECT_SOURCE_DIR}/tests)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL zevr_finish_windows_build)
