afl2_fuzz(fuzz_animatoractions SOURCES fuzz_animatoractions.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
