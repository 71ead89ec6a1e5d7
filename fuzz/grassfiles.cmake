afl2_fuzz(fuzz_grassfiles SOURCES fuzz_grassfiles.cpp DEPS game_dirt_render)
