afl2_fuzz(fuzz_chatline SOURCES fuzz_chatline.cpp DEPS game_gamemodui game_scaleform kits_gfx)
