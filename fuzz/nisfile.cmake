afl2_fuzz(fuzz_nisfile SOURCES fuzz_nisfile.cpp DEPS game_nis)
# The corpus holds the sample intro as a seed; it must stay the committed sample.
if(NOT AFL2_FUZZ)
  add_test(NAME fuzz_nisfile.sample_intro_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_nisfile/ash_fields_intro.nis"
            "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/Maps/ash_fields_intro.nis")
endif()
