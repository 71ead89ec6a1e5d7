afl2_fuzz(fuzz_keynames SOURCES fuzz_keynames.cpp DEPS engine_platform)
