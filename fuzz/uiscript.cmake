afl2_fuzz(fuzz_uiscript SOURCES fuzz_uiscript.cpp DEPS game_scaleform)
# The front-end tours' seeds are the shipped scripts; they must stay the committed data.
if(NOT AFL2_FUZZ)
  add_test(NAME fuzz_uiscript.tour_frontend_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_uiscript/tour_frontend.lua"
            "${PROJECT_SOURCE_DIR}/data/scripts/tour_frontend.lua")
  add_test(NAME fuzz_uiscript.tour_history_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_uiscript/tour_history.lua"
            "${PROJECT_SOURCE_DIR}/data/scripts/tour_history.lua")
endif()
