# Writes the CTest entries of one GoogleTest program: one entry per test suite,
# each running the program once with --gtest_filter=<suite>.*. Run by zr_test
# after every link of the program, in script mode:
#
#   cmake -D TEST_EXECUTABLE=<program> -D TEST_WORKING_DIR=<folder>
#         -D TEST_LIST_TIMEOUT=<seconds> -D CTEST_FILE=<file> -P ZrTestSuites.cmake
#
# One process per suite rather than per test: under the sanitizers a start of a
# test program costs far more than most tests, and the suites still spread over
# `ctest -j`. The entry is named after the suite ("cString", "Shapes/cGjkTest",
# "Typed/cArrayTest/0"), so `ctest -R` selects suites; one test runs with the
# program's own --gtest_filter. A failing entry's output names the failed tests
# as GoogleTest prints them.
#
# Suites whose name or instantiation is DISABLED_, and suites with no enabled
# test, get no entry: GoogleTest would run nothing in them.

foreach(var TEST_EXECUTABLE TEST_WORKING_DIR TEST_LIST_TIMEOUT CTEST_FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ZrTestSuites.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_LIST_TIMEOUT}
  OUTPUT_VARIABLE zr_suites_output
  ERROR_VARIABLE zr_suites_errors
  RESULT_VARIABLE zr_suites_result)
if(NOT zr_suites_result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${zr_suites_result}):\n"
                      "${zr_suites_output}\n${zr_suites_errors}")
endif()

# The listing is "Suite." lines, each followed by "  Test" lines; typed and
# parameterised ones carry a "  # TypeParam = ..." or "  # GetParam() = ..."
# note whose text may hold characters that CMake's lists treat specially.
string(REPLACE ";" "," zr_suites_output "${zr_suites_output}")
string(REPLACE "[" "(" zr_suites_output "${zr_suites_output}")
string(REPLACE "]" ")" zr_suites_output "${zr_suites_output}")
string(REPLACE "\n" ";" zr_suites_lines "${zr_suites_output}")

set(zr_suites_names "")
set(zr_suites_current "")
set(zr_suites_enabled FALSE)
macro(zr_suites_close)
  if(NOT zr_suites_current STREQUAL "" AND zr_suites_enabled)
    list(APPEND zr_suites_names "${zr_suites_current}")
  endif()
  set(zr_suites_current "")
  set(zr_suites_enabled FALSE)
endmacro()

foreach(line IN LISTS zr_suites_lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
    zr_suites_close()
    set(zr_suites_current "${CMAKE_MATCH_1}")
    # "DISABLED_Suite", "Prefix/DISABLED_Suite" and "DISABLED_Prefix/Suite" are all off.
    if(zr_suites_current MATCHES "(^|/)DISABLED_")
      set(zr_suites_current "")
    endif()
  elseif(line MATCHES "^  ([A-Za-z0-9_/]+)( +#.*)?$")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      set(zr_suites_enabled TRUE)
    endif()
  endif()
  # Anything else (a line the program printed while starting) is no part of the list.
endforeach()
zr_suites_close()

list(LENGTH zr_suites_names zr_suites_count)
if(zr_suites_count EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no enabled test:\n${zr_suites_output}")
endif()

# Bracket arguments keep every name and path as it is.
set(zr_suites_text "")
foreach(suite IN LISTS zr_suites_names)
  string(APPEND zr_suites_text
         "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
         "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${zr_suites_text}")
