# Answers find_package(GTest) in the Windows build with the GoogleTest that
# the build compiles itself from the system's sources (see WindowsBuild.cmake).
foreach(zevr_gtest_library gtest gtest_main gmock gmock_main)
    if(TARGET ${zevr_gtest_library} AND NOT TARGET GTest::${zevr_gtest_library})
        add_library(GTest::${zevr_gtest_library} ALIAS ${zevr_gtest_library})
    endif()
endforeach()
unset(zevr_gtest_library)
if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gtest_main)
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE "GoogleTest was not added to the Windows build")
endif()
