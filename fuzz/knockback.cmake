afl2_fuzz(fuzz_knockbackdata SOURCES fuzz_knockbackdata.cpp DEPS game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
afl2_fuzz(fuzz_areaeffect SOURCES fuzz_areaeffect.cpp DEPS game_gamemod_simulation)
