afl2_fuzz(fuzz_meshchunk SOURCES fuzz_meshchunk.cpp DEPS shared_renderanim)
