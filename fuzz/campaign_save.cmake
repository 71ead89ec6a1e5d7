afl2_fuzz(fuzz_campaign_save SOURCES fuzz_campaign_save.cpp
  DEPS game_gamemod_campaign game_gamemod_simulation
  INCLUDES "${PROJECT_SOURCE_DIR}/tests"
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
