afl2_fuzz(fuzz_png SOURCES fuzz_png.cpp DEPS engine_prismel)
