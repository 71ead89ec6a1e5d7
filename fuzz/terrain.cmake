afl2_fuzz(fuzz_terrain SOURCES fuzz_terrain.cpp DEPS game_dirt_render game_dirt)
