afl2_fuzz(fuzz_layoutshapes SOURCES fuzz_layoutshapes.cpp ${CMAKE_SOURCE_DIR}/tools/scenariobuilder.cpp
  DEPS game_gameengine game_gamemod_simulation game_gamemod_mod game_dirt_render engine_velloc
  INCLUDES ${CMAKE_SOURCE_DIR}/tools)
