afl2_fuzz(fuzz_meleecommand SOURCES fuzz_meleecommand.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
