afl2_fuzz(fuzz_layoutshapes SOURCES fuzz_layoutshapes.cpp ${CMAKE_SOURCE_DIR}/tools/scenariobuilder.cpp
  DEPS game_gameengine game_gamemod_simulation game_gamemod_mod engine_velloc)
target_include_directories(fuzz_layoutshapes PRIVATE ${CMAKE_SOURCE_DIR}/tools)
