afl2_fuzz(fuzz_frontendfiles SOURCES fuzz_frontendfiles.cpp DEPS game_frontend game_app)
# Three seeds are the shipped files; they must stay the committed data.
if(NOT AFL2_FUZZ)
  foreach(seed "EULA_English.txt:config/OnlineConfig" "eula_version.lua:config/OnlineConfig"
               "xp2_credits.lua:config")
    string(REPLACE ":" ";" parts "${seed}")
    list(GET parts 0 file)
    list(GET parts 1 folder)
    add_test(NAME fuzz_frontendfiles.${file}_seed
      COMMAND ${CMAKE_COMMAND} -E compare_files
              "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_frontendfiles/${file}"
              "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/${folder}/${file}")
  endforeach()
endif()
