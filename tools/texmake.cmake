# texmake: paints the sample textures from their Lua descriptions (docs/formats/texmake.md).
# Its reader, painter and encoders are a library of their own, which the tool's tests use too.
afl2_library(tools_texmake
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/texmake/dxtcompressor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texmake/luafieldreader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texmake/texturedescription.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texmake/textureencoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texmake/texturepainter.cpp
  DEPS
    shared_renderanim
    engine_prismel
    engine_velloc
    engine_util
)
target_include_directories(tools_texmake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/texmake)
afl2_executable(texmake SOURCES ${CMAKE_CURRENT_LIST_DIR}/texmake/texmake.cpp DEPS tools_texmake)

# The textures are made into the build tree, in the folder AFL2_GENERATED_DATA
# (cmake/Textures.cmake) that the program, the tests and the tools mount under "DATA" beside
# data/GameAssets/Data. One stamp per description.
file(GLOB AFL2_TEXTURE_DESCRIPTIONS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/texmake/*.lua")
set(AFL2_TEXTURE_STAMPS)
foreach(description IN LISTS AFL2_TEXTURE_DESCRIPTIONS)
  get_filename_component(stem "${description}" NAME_WE)
  set(stamp "${CMAKE_BINARY_DIR}/data/texmake/${stem}.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND texmake --stamp "${stamp}" "${AFL2_GENERATED_DATA}" "${description}"
    DEPENDS texmake "${description}"
    COMMENT "Painting the textures of data/texmake/${stem}.lua"
    VERBATIM)
  list(APPEND AFL2_TEXTURE_STAMPS "${stamp}")
endforeach()
add_custom_target(afl2_textures ALL DEPENDS ${AFL2_TEXTURE_STAMPS})
