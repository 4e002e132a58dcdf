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

# Sanitizers for the native presets, e.g. "address,undefined" or "thread".
set(TCMWD_SANITIZE "" CACHE STRING "Sanitizers to build the native code with")
if(TCMWD_SANITIZE)
  if(WIN32)
    message(FATAL_ERROR "sanitizers are for the native presets")
  endif()
  add_compile_options(-fsanitize=${TCMWD_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TCMWD_SANITIZE})
endif()
