afl2_fuzz(fuzz_nisfile SOURCES fuzz_nisfile.cpp DEPS game_nis)
