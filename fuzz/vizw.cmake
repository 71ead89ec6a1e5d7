# The giant shadow map's settings of the world render context ("VIZW", "MAPA", "SHDO",
# "WTRF") over a corpus of our own files. Enabled once the atmosphere state's code is in
# shared_renderanim (the context's reader links it).
# afl2_fuzz(fuzz_vizw SOURCES fuzz_vizw.cpp DEPS game_viz_render)
