afl2_fuzz(fuzz_imagechunk SOURCES fuzz_imagechunk.cpp DEPS shared_renderanim)
