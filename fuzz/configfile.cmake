afl2_fuzz(fuzz_configfile SOURCES fuzz_configfile.cpp DEPS engine_util)
