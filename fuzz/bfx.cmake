afl2_fuzz(fuzz_bfx SOURCES fuzz_bfx.cpp DEPS shared_fx engine_filesystem)
afl2_fuzz(fuzz_fxlua SOURCES fuzz_fxlua.cpp DEPS shared_fx engine_filesystem engine_velloc)
