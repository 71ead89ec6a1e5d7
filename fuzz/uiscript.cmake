afl2_fuzz(fuzz_uiscript SOURCES fuzz_uiscript.cpp DEPS game_scaleform)
