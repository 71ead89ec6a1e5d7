afl2_fuzz(fuzz_loadingscreen SOURCES fuzz_loadingscreen.cpp DEPS game_gamemodui engine_velloc)
# The Ember Crossing seed is the shipped loading screen; it must stay the committed data.
if(NOT AFL2_FUZZ)
  add_test(NAME fuzz_loadingscreen.ember_crossing_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_loadingscreen/ember_crossing.lua"
            "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/Maps/PvP/ember_crossing/loading_screen.lua")
endif()
