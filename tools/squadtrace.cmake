# squadtrace: squads in formation that move, fight and are saved, their checksums and the trace
# of their random draws; the test build compares it with the golden trace that the release build
# writes.
afl2_executable(squadtrace
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/squadtrace.cpp
  DEPS game_gamemod_simulation)
target_include_directories(squadtrace PRIVATE "${PROJECT_SOURCE_DIR}/tests")
afl2_strict_float(squadtrace)
