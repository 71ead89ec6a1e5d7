afl2_fuzz(fuzz_tga SOURCES fuzz_tga.cpp DEPS engine_util)
