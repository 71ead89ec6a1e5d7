afl2_fuzz(fuzz_worldcommand SOURCES fuzz_worldcommand.cpp DEPS game_gameobj)
