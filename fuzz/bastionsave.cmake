afl2_fuzz(fuzz_bastionsave SOURCES fuzz_bastionsave.cpp
  DEPS game_gamemod_contentmanagement game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests"
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
