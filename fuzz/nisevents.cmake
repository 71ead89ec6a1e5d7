afl2_fuzz(fuzz_nisevents SOURCES fuzz_nisevents.cpp DEPS game_nis)
