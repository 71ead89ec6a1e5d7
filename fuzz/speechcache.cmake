afl2_fuzz(fuzz_speechcache SOURCES fuzz_speechcache.cpp DEPS game_gamemodui)
