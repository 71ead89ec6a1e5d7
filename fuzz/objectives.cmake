afl2_fuzz(fuzz_objectives SOURCES fuzz_objectives.cpp DEPS game_gamemod_mod)
