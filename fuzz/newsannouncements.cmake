afl2_fuzz(fuzz_newsannouncements SOURCES fuzz_newsannouncements.cpp DEPS game_frontend game_app)
# One seed is the shipped file; it must stay the committed data.
if(NOT AFL2_FUZZ)
  add_test(NAME fuzz_newsannouncements.News.lua_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_newsannouncements/News.lua"
            "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/config/OnlineConfig/News.lua")
endif()
