# Runs PROGRAM (through EMULATOR when cross-built) with ARGS and checks its exit code and that its
# output holds EXPECT_OUTPUT. TCMWD_CHECK_PROGRAM in the environment names another build of the
# program to run (the release's stripped one); HOME, when given, replaces the home folder.
if(DEFINED ENV{TCMWD_CHECK_PROGRAM} AND NOT "$ENV{TCMWD_CHECK_PROGRAM}" STREQUAL "")
  set(PROGRAM $ENV{TCMWD_CHECK_PROGRAM})
endif()
if(DEFINED HOME)
  set(ENV{HOME} ${HOME})
endif()
set(command ${PROGRAM} ${ARGS})
if(EMULATOR)
  set(command ${EMULATOR} ${command})
endif()
# OUTPUT_FILE sends the standard output there (/dev/full: a full disk) instead of capturing it. The
# standard error shows in the test's output as well (under wine, the wrapper's word on each start).
if(DEFINED OUTPUT_FILE)
  execute_process(COMMAND ${command} RESULT_VARIABLE code OUTPUT_FILE ${OUTPUT_FILE} ERROR_VARIABLE err ECHO_ERROR_VARIABLE
                  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
  set(out "")
else()
  execute_process(COMMAND ${command} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err ECHO_ERROR_VARIABLE
                  WORKING_DIRECTORY ${CMAKE_CURRENT_LIST_DIR})
endif()
if(NOT code STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}\n${out}${err}")
endif()
string(FIND "${out}${err}" "${EXPECT_OUTPUT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "output lacks \"${EXPECT_OUTPUT}\":\n${out}${err}")
endif()
