afl2_fuzz(fuzz_chunky SOURCES fuzz_chunky.cpp DEPS engine_filesystem)
