afl2_fuzz(fuzz_runningactions SOURCES fuzz_runningactions.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
