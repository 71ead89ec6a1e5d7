afl2_fuzz(fuzz_precache SOURCES fuzz_precache.cpp DEPS game_gameengine)
