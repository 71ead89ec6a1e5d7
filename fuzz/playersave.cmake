afl2_fuzz(fuzz_playersave SOURCES fuzz_playersave.cpp DEPS game_gamemod_mod)
