afl2_fuzz(fuzz_niscontrollers SOURCES fuzz_niscontrollers.cpp DEPS game_nis)
