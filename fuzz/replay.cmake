afl2_fuzz(fuzz_replay SOURCES fuzz_replay.cpp DEPS game_gameobj)
