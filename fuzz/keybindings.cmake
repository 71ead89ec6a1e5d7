afl2_fuzz(fuzz_keybindings SOURCES fuzz_keybindings.cpp DEPS game_gamemodui)
