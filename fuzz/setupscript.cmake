afl2_fuzz(fuzz_setupscript SOURCES fuzz_setupscript.cpp DEPS game_app)
