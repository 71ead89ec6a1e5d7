afl2_fuzz(fuzz_customdata SOURCES fuzz_customdata.cpp DEPS engine_corvane)
