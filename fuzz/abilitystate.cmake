afl2_fuzz(fuzz_abilitystate SOURCES fuzz_abilitystate.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
