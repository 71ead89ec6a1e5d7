afl2_fuzz(fuzz_controllerload SOURCES fuzz_controllerload.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
