afl2_fuzz(fuzz_walsreader SOURCES fuzz_walsreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_waysreader SOURCES fuzz_waysreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_cmrsreader SOURCES fuzz_cmrsreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_tactreader SOURCES fuzz_tactreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_scenariofile SOURCES fuzz_scenariofile.cpp DEPS game_gameengine
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
afl2_fuzz(fuzz_gamestamp SOURCES fuzz_gamestamp.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_modworldload SOURCES fuzz_modworldload.cpp DEPS game_gamemod_mod)
afl2_fuzz(fuzz_savedgame SOURCES fuzz_savedgame.cpp DEPS game_gameengine
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
