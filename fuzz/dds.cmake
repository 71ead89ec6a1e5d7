afl2_fuzz(fuzz_dds SOURCES fuzz_dds.cpp DEPS engine_prismel)
