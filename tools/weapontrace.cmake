# weapontrace: a small fight of real weapons, its checksums and the trace of its random draws;
# the test build compares it with the golden trace that the release build writes.
afl2_executable(weapontrace
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/weapontrace.cpp
  DEPS game_gamemod_simulation)
target_include_directories(weapontrace PRIVATE "${PROJECT_SOURCE_DIR}/tests")
afl2_strict_float(weapontrace)
