afl2_fuzz(fuzz_anim SOURCES fuzz_anim.cpp DEPS shared_renderanim)
