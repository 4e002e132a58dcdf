option(TCMWD_WERROR "Treat warnings as errors" OFF)

function(tcmwd_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports false -Wrestrict overlaps inside std::string (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TCMWD_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
