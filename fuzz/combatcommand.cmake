afl2_fuzz(fuzz_combatcommand SOURCES fuzz_combatcommand.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
