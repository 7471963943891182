# How the native test programs are compiled. GoogleTest's header takes about two seconds to
# parse, longer than many test files themselves: it is parsed once a build, into a precompiled
# header every test program's files read. And the files of a program are compiled eight to a
# translation unit (cmake/Unity.cmake), so the headers they share and the templates they use
# alike (GoogleTest's printers and matchers for our types) are compiled once per eight files: a
# test file's helpers at namespace scope must have names of their own within its program. The
# two halve the test programs' compile time. (The cross-built Windows test program is compiled
# together too, without the precompiled header: it has too few files for one to gain.)
#
# kestrel_test_program(TARGET GTEST): TARGET's files use the header of the GoogleTest library GTEST.
function(kestrel_test_program target gtest)
  if(NOT TARGET kestrel_gtest_pch)
    set(empty ${CMAKE_BINARY_DIR}/kestrel_gtest_pch.cpp)
    file(CONFIGURE OUTPUT ${empty} CONTENT "")
    add_library(kestrel_gtest_pch OBJECT ${empty})
    target_link_libraries(kestrel_gtest_pch PRIVATE kestrel_flags ${gtest})
    target_precompile_headers(kestrel_gtest_pch PRIVATE <gtest/gtest.h>)
    kestrel_test_pch_warnings(kestrel_gtest_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM kestrel_gtest_pch)
  kestrel_test_pch_warnings(${target})
  kestrel_compile_together(${target})
endfunction()

# Read from a precompiled header, the standard library's inline code loses its system-header
# mark, and GCC 12's known false alarms about std::string's copies (array bounds, string
# overflows) come back as errors; they are left off for the test programs alone.
function(kestrel_test_pch_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
      -Wno-stringop-overread)
  endif()
endfunction()

# ccache caches a compile that reads a precompiled header only when told that the header's
# macros and times cannot change its result unseen (the header is rebuilt in each build folder).
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
