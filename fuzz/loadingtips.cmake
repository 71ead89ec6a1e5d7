afl2_fuzz(fuzz_loadingtips SOURCES fuzz_loadingtips.cpp DEPS game_app)
