afl2_fuzz(fuzz_surprisedata SOURCES fuzz_surprisedata.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
