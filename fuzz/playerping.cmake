afl2_fuzz(fuzz_playerping SOURCES fuzz_playerping.cpp DEPS game_gamemodui)
