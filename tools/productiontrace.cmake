# productiontrace: the production match on the sample mod (a keep's three orders through the
# command path, the first team's fight, a cancelled order, a toggled ability), its checksums and
# the trace of its state; the test build compares it with the golden trace that the release
# build writes.
afl2_executable(productiontrace
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/productiontrace.cpp
  DEPS game_gamemod_mod)
target_include_directories(productiontrace PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(productiontrace
  PRIVATE AFL2_DEFAULT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
afl2_strict_float(productiontrace)
