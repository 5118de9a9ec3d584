# Helpers shared by every module, test program and benchmark.
#
# zr_module(<name> [DEPS <targets>...])
#   One static library per module folder: every .cpp below the folder of the
#   calling CMakeLists.txt, named after its path (engine/core -> engine_core).
#   Sources are globbed so that adding a file needs no CMake edit.
#
# zr_link_whole(<target> <libraries>...)
#   Links libraries whole into a program. Classes register their type records
#   from static objects; a plain static link would drop object files that no
#   code references and silently lose those classes.
#
# zr_test(<name> DIR <folder> [DEPS <targets>...])
#   One GoogleTest program from every .cpp below <folder>, linked whole against
#   its module libraries and the test-support library, registered with CTest
#   as one entry per test suite.
#
# zr_build_speed(<target> [TEST])
#   With ZR_UNITY, compiles the target's sources in batches of ZR_UNITY_BATCH_SIZE
#   (one unit each, so headers are parsed once per batch); with ZR_PCH, precompiles
#   the standard headers (and for TEST programs GoogleTest) that nearly every
#   source includes. zr_module and zr_test call it; other targets of ours may too.

include_guard(GLOBAL)

# The script that lists a test program's suites for CTest (used by zr_test).
set(ZR_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ZrTestSuites.cmake)

# The standard headers most engine sources include; precompiled once per target.
set(ZR_PCH_STD <algorithm> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <mutex> <new> <string> <vector>)
# Test programs add GoogleTest and what most tests include beside it.
set(ZR_PCH_TEST <gtest/gtest.h> <filesystem> <fstream> <memory> <thread>)

function(zr_build_speed target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(ZR_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${ZR_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC takes a source included into the batch's unit for a header, and warns that a test
      # fixture of its anonymous namespace is a base of a test class; file by file it stays on.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(ZR_PCH)
    target_precompile_headers(${target} PRIVATE ${ZR_PCH_STD})
    if(ARG_TEST)
      target_precompile_headers(${target} PRIVATE ${ZR_PCH_TEST})
    endif()
  endif()
endfunction()

function(zr_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    # A module whose first file has not been written yet still gives a target,
    # so that dependencies can be declared from the start.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
    return()
  endif()
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY ZR_WHOLE_LIBRARIES ${name})
  zr_build_speed(${name})
endfunction()

# Marks a static library of ours (not made by zr_module) as one that programs link whole.
function(zr_mark_whole name)
  set_property(GLOBAL APPEND PROPERTY ZR_WHOLE_LIBRARIES ${name})
endfunction()

function(zr_link_whole target)
  target_link_libraries(${target} PRIVATE ${ARGN})
  # Every library of ours that reaches this program, directly or through another,
  # is linked whole. The override applies wherever the library appears, so a
  # library reached by two roads is still linked once, whole.
  get_property(whole GLOBAL PROPERTY ZR_WHOLE_LIBRARIES)
  foreach(lib IN LISTS whole)
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

function(zr_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  # Highest first: a library listed before one it depends on is emitted once.
  zr_link_whole(${name} zr_test_support ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ZLIB::ZLIB)
  zr_build_speed(${name} TEST)
  # One CTest entry per test suite, listed from the program after each link (see
  # ZrTestSuites.cmake). Tests that write files (logs, temporary folders) do so
  # below the build tree.
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}>
            -D TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR} -D TEST_LIST_TIMEOUT=60
            -D CTEST_FILE=${suites_file} -P ${ZR_TEST_SUITES_SCRIPT}
    BYPRODUCTS ${suites_file}
    VERBATIM)
  # Until the program is built, CTest shows one failing entry that says so.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [==[${suites_file}]==])\n"
       "  include([==[${suites_file}]==])\n"
       "else()\n"
       "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
