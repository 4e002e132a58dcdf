# tcmwd_discover_tests(<target> [TEST_PREFIX <prefix>] [WORKING_DIRECTORY <folder>] [PROPERTIES <name> <value>...]):
# one ctest case per gtest case of a test program, listed when ctest starts (a program that cannot
# run at build time, as under wine, is listed when it can).
#
# gtest's own skip pattern counts a case as skipped whenever "[  SKIPPED ]" is in its output, even
# when the program crashed after that line. Under wine the wrapper says a skip only once it has seen
# the exit code 0 (cmake/wine-run.sh.in), and that line is the Windows cases' one skip pattern
# (cmake/ListTestCases.cmake).
include(GoogleTest)

function(tcmwd_discover_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;WORKING_DIRECTORY" "PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tcmwd_discover_tests: unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(timeout 120)
  if(NOT TCMWD_WINE_SKIPPED_LINE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${timeout} TEST_PREFIX "${arg_TEST_PREFIX}"
                         WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}" PROPERTIES ${arg_PROPERTIES})
    return()
  endif()

  get_property(emulator TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  set(include_file "${base}_include.cmake")
  # Bracket arguments: a path or a value may hold blanks and semicolons.
  file(GENERATE OUTPUT "${include_file}" CONTENT
"include([==[${PROJECT_SOURCE_DIR}/cmake/ListTestCases.cmake]==])
tcmwd_list_test_cases(
  PROGRAM [==[$<TARGET_FILE:${target}>]==]
  EMULATOR [==[${emulator}]==]
  WORKING_DIRECTORY [==[${arg_WORKING_DIRECTORY}]==]
  PREFIX [==[${arg_TEST_PREFIX}]==]
  PROPERTIES [==[${arg_PROPERTIES}]==]
  SKIPPED_LINE [==[${TCMWD_WINE_SKIPPED_LINE}]==]
  TIMEOUT ${timeout}
  GTEST_SCRIPT [==[${_GOOGLETEST_DISCOVER_TESTS_SCRIPT}]==]
  LISTED_FILE [==[${base}_listed.cmake]==]
  CASES_FILE [==[${base}_cases.cmake]==]
  INCLUDE_FILE [==[${include_file}]==]
  NAME [==[${target}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
