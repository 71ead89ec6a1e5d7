afl2_fuzz(fuzz_wavefile SOURCES fuzz_wavefile.cpp DEPS engine_murmel)
