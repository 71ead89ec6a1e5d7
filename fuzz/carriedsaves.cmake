afl2_fuzz(fuzz_carriedsaves SOURCES fuzz_carriedsaves.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
