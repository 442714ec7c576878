# In the Windows build every test program runs under Wine, where starting a
# process costs far more than any one test: each program is one CTest test
# that runs all of its tests in one process, rather than one process to list
# them and one per test. Included after GoogleTest, whose gtest_discover_tests
# this takes the place of; a failing test is named in the program's output.
function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES"
                          "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;TEST_LIST;DISCOVERY_TIMEOUT;XML_OUTPUT_DIR;DISCOVERY_MODE"
                          "EXTRA_ARGS;PROPERTIES;TEST_FILTER")
    set(name ${arg_TEST_PREFIX}${target}${arg_TEST_SUFFIX})
    if(arg_TEST_FILTER)
        set(filter --gtest_filter=${arg_TEST_FILTER})
    endif()
    if(arg_WORKING_DIRECTORY)
        add_test(NAME ${name} COMMAND ${target} ${filter} ${arg_EXTRA_ARGS} WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    else()
        add_test(NAME ${name} COMMAND ${target} ${filter} ${arg_EXTRA_ARGS})
    endif()
    if(arg_PROPERTIES)
        set_tests_properties(${name} PROPERTIES ${arg_PROPERTIES})
    endif()
endfunction()
