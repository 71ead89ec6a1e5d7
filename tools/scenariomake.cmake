# scenariomake: a scenario file from its header values file (docs/formats/scenario.md).
afl2_executable(scenariomake SOURCES ${CMAKE_CURRENT_LIST_DIR}/scenariomake.cpp DEPS game_gameengine)
