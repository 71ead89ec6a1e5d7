# The giant shadow map's settings of the world render context. Enabled once the context's
# reader is in the scene-views library.
# afl2_fuzz(fuzz_vizw SOURCES fuzz_vizw.cpp DEPS game_viz_render)
