afl2_fuzz(fuzz_productioncommand SOURCES fuzz_productioncommand.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
