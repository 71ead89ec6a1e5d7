afl2_fuzz(fuzz_uidesc SOURCES fuzz_uidesc.cpp DEPS kits_gfx)
