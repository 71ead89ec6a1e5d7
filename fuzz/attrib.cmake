afl2_fuzz(fuzz_attribtext SOURCES fuzz_attribtext.cpp DEPS engine_util)
afl2_fuzz(fuzz_attribbinary SOURCES fuzz_attribbinary.cpp DEPS engine_util)
afl2_fuzz(fuzz_attribbags SOURCES fuzz_attribbags.cpp DEPS game_gamemod_propertybags)
afl2_fuzz(fuzz_weaponbag SOURCES fuzz_weaponbag.cpp DEPS game_gamemod_propertybags)
afl2_fuzz(fuzz_blueprintdatabase SOURCES fuzz_blueprintdatabase.cpp DEPS game_gamemod_propertybags
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
