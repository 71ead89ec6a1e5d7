afl2_fuzz(fuzz_projectiledata SOURCES fuzz_projectiledata.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
