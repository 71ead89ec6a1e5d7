afl2_fuzz(fuzz_uidesc SOURCES fuzz_uidesc.cpp DEPS kits_gfx)
# The English fonts seed is the shipped description; it must stay the committed data.
if(NOT AFL2_FUZZ)
  add_test(NAME fuzz_uidesc.fonts_english_seed
    COMMAND ${CMAKE_COMMAND} -E compare_files
            "${CMAKE_CURRENT_LIST_DIR}/corpus/fuzz_uidesc/fonts_english.uid"
            "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/UI/fonts/fonts_english.uid")
endif()
