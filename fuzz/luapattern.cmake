afl2_fuzz(fuzz_luapattern SOURCES fuzz_luapattern.cpp DEPS engine_velloc)
