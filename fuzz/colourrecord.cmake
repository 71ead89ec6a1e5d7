afl2_fuzz(fuzz_colourrecord SOURCES fuzz_colourrecord.cpp DEPS game_gameinfo game_gamemod_mod
  DEFINITIONS AFL2_SAMPLE_CONFIG="${PROJECT_SOURCE_DIR}/data/GameAssets/Data/config")
