afl2_fuzz(fuzz_groundrecord SOURCES fuzz_groundrecord.cpp DEPS game_gamemod_mod
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
