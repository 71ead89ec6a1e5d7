afl2_fuzz(fuzz_motiontree SOURCES fuzz_motiontree.cpp DEPS shared_renderanim)
