afl2_fuzz(fuzz_formload SOURCES fuzz_formload.cpp DEPS game_frontend game_app game_scaleform)
