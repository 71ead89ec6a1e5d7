# The giant shadow map's settings of the world render context ("VIZW", "MAPA", "SHDO",
# "WTRF") over a corpus of our own files.
afl2_fuzz(fuzz_vizw SOURCES fuzz_vizw.cpp DEPS game_viz_render)
