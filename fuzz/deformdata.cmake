afl2_fuzz(fuzz_deformdata SOURCES fuzz_deformdata.cpp DEPS game_gamemod_mod)
