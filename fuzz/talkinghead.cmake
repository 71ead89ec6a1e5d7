afl2_fuzz(fuzz_talkinghead SOURCES fuzz_talkinghead.cpp DEPS game_gamemodui)
