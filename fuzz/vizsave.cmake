afl2_fuzz(fuzz_vizsave SOURCES fuzz_vizsave.cpp DEPS game_simvis game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
