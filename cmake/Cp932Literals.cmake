# Clang has no -fexec-charset=CP932. A clang build therefore compiles copies of the sources in
# which the non-ASCII text of narrow literals is written as CP932 escapes
# (tools/cp932-literals), so its literals hold the same Shift_JIS bytes as a gcc build's.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(KESTREL_CP932_COPY ON)
else()
  set(KESTREL_CP932_COPY OFF)
endif()
set(KESTREL_CP932_DIR ${CMAKE_BINARY_DIR}/cp932)

if(KESTREL_CP932_COPY)
  add_executable(cp932_literals ${CMAKE_SOURCE_DIR}/tools/cp932-literals/cp932_literals.cpp)
endif()

# out_var := the files to compile for the sources given: the sources themselves, or in a clang
# build their converted copies (whose rules are made in the calling directory).
function(kestrel_sources out_var)
  if(NOT KESTREL_CP932_COPY)
    set(${out_var} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result)
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    set(out ${KESTREL_CP932_DIR}/${rel})
    get_filename_component(dir ${out} DIRECTORY)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND cp932_literals ${src} ${out}
      DEPENDS ${src} cp932_literals
      COMMENT "CP932 literals: ${rel}"
      VERBATIM)
    list(APPEND result ${out})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# The folder to include instead of `dir` (a folder of the source tree).
function(kestrel_include_dir out_var dir)
  if(KESTREL_CP932_COPY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    set(${out_var} ${KESTREL_CP932_DIR}/${rel} PARENT_SCOPE)
  else()
    set(${out_var} ${dir} PARENT_SCOPE)
  endif()
endfunction()
