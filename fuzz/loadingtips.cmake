afl2_fuzz(fuzz_loadingtips SOURCES fuzz_loadingtips.cpp DEPS game_app)
# The seed is the shipped tips file; it must stay the committed data.
if(NOT AFL2_FUZZ)
  add_test(NAME fuzz_loadingtips.multiplayer_tips_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_loadingtips/multiplayer_tips.lua"
            "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/config/multiplayer_tips.lua")
endif()
