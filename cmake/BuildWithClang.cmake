# Builds some targets of this source tree with clang, in a release build tree of their own, so a
# test can check that clang's code computes what GCC's does. Run as a script:
#
#   cmake -DSOURCE_DIR=<source tree> -DBINARY_DIR=<build tree> -DTARGETS=<t1;t2...>
#         [-DGENERATOR=<generator>] -P BuildWithClang.cmake
#
# Only the named targets and what they link are built; the tree is configured once and then
# built incrementally (through ccache when the source tree's configuration finds it).
foreach(required SOURCE_DIR BINARY_DIR TARGETS)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "BuildWithClang: ${required} is not given")
  endif()
endforeach()

find_program(AFL2_CLANG_C NAMES clang clang-14)
find_program(AFL2_CLANG_CXX NAMES clang++ clang++-14)
if(NOT AFL2_CLANG_C OR NOT AFL2_CLANG_CXX)
  message(FATAL_ERROR "BuildWithClang: clang and clang++ are not installed (./scripts/deps.sh "
                      "installs them)")
endif()

if(NOT EXISTS "${BINARY_DIR}/CMakeCache.txt")
  set(generator_args)
  if(DEFINED GENERATOR AND NOT "${GENERATOR}" STREQUAL "")
    set(generator_args -G "${GENERATOR}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BINARY_DIR}" ${generator_args}
            -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_C_COMPILER=${AFL2_CLANG_C}" "-DCMAKE_CXX_COMPILER=${AFL2_CLANG_CXX}"
            -DAFL2_BUILD_TESTS=OFF -DAFL2_BUILD_BENCH=OFF -DAFL2_SANITIZE=OFF -DAFL2_WERROR=OFF
    RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    # A half-configured tree would be taken for a good one next time.
    file(REMOVE "${BINARY_DIR}/CMakeCache.txt")
    message(FATAL_ERROR "BuildWithClang: configuring ${BINARY_DIR} failed")
  endif()
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --target ${TARGETS}
                RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "BuildWithClang: building ${TARGETS} with clang failed")
endif()
