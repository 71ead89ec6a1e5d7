afl2_fuzz(fuzz_holdjump SOURCES fuzz_holdjump.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
