# Run by CPack on its staging tree: the man pages and the changelog
# compressed as Debian's policy asks, with gzip -9n (no name, no time stamp,
# so the package is the same every time).
file(GLOB_RECURSE plain
    ${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man1/*.1
    ${CPACK_TEMPORARY_DIRECTORY}/*/share/doc/zevr/changelog)
foreach(file ${plain})
    execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${file} failed")
    endif()
endforeach()
