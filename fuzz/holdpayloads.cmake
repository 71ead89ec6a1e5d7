afl2_fuzz(fuzz_holdpayloads SOURCES fuzz_holdpayloads.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
