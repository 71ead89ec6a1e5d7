afl2_fuzz(fuzz_squadwargear SOURCES fuzz_squadwargear.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
