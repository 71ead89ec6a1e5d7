afl2_fuzz(fuzz_colourramp SOURCES fuzz_colourramp.cpp DEPS shared_renderanim)
