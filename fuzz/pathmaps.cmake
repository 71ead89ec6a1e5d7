afl2_fuzz(fuzz_pathmaps SOURCES fuzz_pathmaps.cpp DEPS game_gamemod_mod)
