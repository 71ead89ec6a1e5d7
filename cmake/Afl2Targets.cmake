# Helpers that give every target of ours the same shape.
#
#   afl2_library(<name> SOURCES ... [DEPS ...])     static library; the strict float flags
#                                                   when AFL2_SIMULATION_LIBRARIES names it
#   afl2_executable(<name> SOURCES ... [DEPS ...])
#   afl2_test(<name> SOURCES ... [DEPS ...])       GoogleTest executable registered with CTest
#   afl2_benchmark(<name> SOURCES ... [DEPS ...])  Google Benchmark executable
#
# Includes are written from src/ ("engine/debug/trace.h"), so the source root is the
# one include directory.

set(AFL2_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/src")

function(afl2_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "afl2_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS} "
                        "(a simulation library joins AFL2_SIMULATION_LIBRARIES in "
                        "cmake/StrictFloat.cmake)")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${AFL2_SOURCE_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  afl2_set_warnings(${name})
  if(name IN_LIST AFL2_SIMULATION_LIBRARIES)
    afl2_strict_float(${name})
  endif()
endfunction()

function(afl2_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  afl2_set_warnings(${name})
endfunction()

function(afl2_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  afl2_set_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
                       PROPERTIES ENVIRONMENT "AFL2_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(afl2_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  afl2_set_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY AFL2_BENCHMARKS ${name})
endfunction()
