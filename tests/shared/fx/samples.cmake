# The sample effects under data/GameAssets/Data/art/fx: every committed ".bfx" is what fxmake
# makes of its Lua source, and reads back and writes again to the same bytes; the tool's check
# of the folder, and its refusal of a folder that is not there.
afl2_test(test_shared_fx_samples
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/samples_test.cpp
  DEPS
    tools_fxmake
    shared_fx
    engine_filesystem
    engine_util
)
target_compile_definitions(test_shared_fx_samples
  PRIVATE AFL2_SAMPLE_EFFECTS="${PROJECT_SOURCE_DIR}/data/GameAssets/Data/art/fx")
add_test(NAME fxmake.check_samples
  COMMAND fxmake --check "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/art/fx")
add_test(NAME fxmake.refuses_a_missing_folder
  COMMAND fxmake --check "${CMAKE_CURRENT_BINARY_DIR}/no_such_effects")
set_tests_properties(fxmake.refuses_a_missing_folder PROPERTIES WILL_FAIL TRUE)
# The effects' texture pack falls back to "fx_invisible", which the program must find beside the
# effect files: the committed copy is what texmake paints from data/texmake/fx.lua.
add_test(NAME fxmake.invisible_texture_is_painted
  COMMAND ${CMAKE_COMMAND} -E compare_files
    "${AFL2_GENERATED_DATA}/art/fx/fx_invisible.dds"
    "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/art/fx/fx_invisible.dds")
# So are the shapes the sample effects draw with.
foreach(shape fx_glow fx_puff fx_ring heatnoise)
  add_test(NAME fxmake.${shape}_texture_is_painted
    COMMAND ${CMAKE_COMMAND} -E compare_files
      "${AFL2_GENERATED_DATA}/art/fx/${shape}.dds"
      "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/art/fx/${shape}.dds")
endforeach()
