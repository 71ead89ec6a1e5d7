# minimapmake: paints a scenario's minimap picture, a shaded relief of its terrain with the cells
# that land units cannot enter darker, and writes it as a PNG file (the "<map>_mm.png" beside
# the scenario, which the HUD's minimap shows). The terrain comes through terrainshot's
# scenario reader, the passability from the game's impass map rule.
afl2_executable(minimapmake
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/minimapmake/minimapmake.cpp
  DEPS tools_terrainshot game_gamemod_mod game_dirt engine_prismel engine_filesystem engine_math)
