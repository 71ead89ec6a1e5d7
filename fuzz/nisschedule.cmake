afl2_fuzz(fuzz_nisschedule SOURCES fuzz_nisschedule.cpp DEPS game_nis)
