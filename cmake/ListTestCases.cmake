# Read by ctest when it starts: the cases of one Windows test program, listed by the program itself
# under wine (through the wrapper) when the list is older than the program, with the wrapper's skip
# line as their one skip pattern. The cases and their names are those gtest_discover_tests makes
# (CMake's own GoogleTestAddTests.cmake lists them); only gtest's skip pattern is taken off.
include_guard(GLOBAL)

function(tcmwd_list_test_cases)
  cmake_parse_arguments(
    PARSE_ARGV 0 arg ""
    "PROGRAM;EMULATOR;WORKING_DIRECTORY;PREFIX;SKIPPED_LINE;TIMEOUT;GTEST_SCRIPT;LISTED_FILE;CASES_FILE;INCLUDE_FILE;NAME"
    "PROPERTIES")
  if(NOT EXISTS "${arg_PROGRAM}")
    add_test(${arg_NAME}_NOT_BUILT ${arg_NAME}_NOT_BUILT)
    return()
  endif()
  if(NOT EXISTS "${arg_CASES_FILE}" OR NOT "${arg_CASES_FILE}" IS_NEWER_THAN "${arg_PROGRAM}" OR
     NOT "${arg_CASES_FILE}" IS_NEWER_THAN "${arg_INCLUDE_FILE}" OR
     NOT "${arg_CASES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
    include("${arg_GTEST_SCRIPT}")
    gtest_discover_tests_impl(
      TEST_EXECUTABLE "${arg_PROGRAM}"
      TEST_EXECUTOR "${arg_EMULATOR}"
      TEST_WORKING_DIR "${arg_WORKING_DIRECTORY}"
      TEST_PREFIX "${arg_PREFIX}"
      TEST_PROPERTIES "${arg_PROPERTIES};SKIP_REGULAR_EXPRESSION;${arg_SKIPPED_LINE}"
      TEST_LIST "${arg_NAME}_TESTS"
      CTEST_FILE "${arg_LISTED_FILE}"
      TEST_DISCOVERY_TIMEOUT "${arg_TIMEOUT}")
    file(READ "${arg_LISTED_FILE}" cases)
    string(REPLACE [===[SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==]]===] "" cases "${cases}")
    if(cases MATCHES "\\[  SKIPPED")
      message(FATAL_ERROR "gtest's own skip pattern is still on the cases of ${arg_PROGRAM} (this CMake lists "
                          "them in another form): a case that crashed after its skip line would count as skipped")
    endif()
    file(WRITE "${arg_CASES_FILE}" "${cases}")
  endif()
  include("${arg_CASES_FILE}")
endfunction()
