afl2_fuzz(fuzz_appdata SOURCES fuzz_appdata.cpp DEPS game_app)
