# scenariomake: a map's scenario and marker files from its header values and layout
# (docs/formats/scenario.md, docs/formats/scenariolayout.md).
afl2_executable(scenariomake SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenariomake.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scenariobuilder.cpp
  DEPS game_gameengine game_gamemod_simulation game_gamemod_mod engine_velloc game_dirt_render)
