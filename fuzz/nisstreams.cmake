afl2_fuzz(fuzz_nisstreams SOURCES fuzz_nisstreams.cpp DEPS game_nis)
