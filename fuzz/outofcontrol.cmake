afl2_fuzz(fuzz_outofcontrol SOURCES fuzz_outofcontrol.cpp DEPS game_gamemod_mod
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
