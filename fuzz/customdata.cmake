afl2_fuzz(fuzz_customdata SOURCES fuzz_customdata.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
