# The fragment copies, up to 490 bytes at offsets that are never aligned: GCC
# writes them inline as rep movsq on x86, which costs several times the C
# library's vector copy there. zevr_copy_with_library_memcpy(target) makes
# GCC call memcpy for them instead; other compilers and processors are left
# as they are.
function(zevr_copy_with_library_memcpy target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86|x86)$")
        target_compile_options(${target} PRIVATE -mstringop-strategy=libcall)
    endif()
endfunction()
