afl2_fuzz(fuzz_moviefile SOURCES fuzz_moviefile.cpp DEPS kit_movie)
