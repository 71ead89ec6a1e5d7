afl2_fuzz(fuzz_gameinfo SOURCES fuzz_gameinfo.cpp DEPS game_app)
