afl2_fuzz(fuzz_vellocsave SOURCES fuzz_vellocsave.cpp DEPS engine_velloc)
