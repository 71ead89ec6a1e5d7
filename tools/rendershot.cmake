# rendershot: draws a named scene on the GL device and writes its screenshot as a PNG file
# (the occlusion and team-colour scenes draw the game's animator visuals through its world view).
afl2_executable(rendershot
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rendershot/rendershot.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rendershot/textscene.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rendershot/modelscene.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rendershot/animscene.cpp
          ${CMAKE_CURRENT_LIST_DIR}/rendershot/occlusionscene.cpp
  DEPS shared_userinterfaceproxies shared_renderanim shared_font shared_fontproxy engine_prismel
       engine_util engine_filesystem kit_movie tools_modelmake game_viz_render game_simvis)
target_include_directories(rendershot PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(rendershot
  PRIVATE AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data"
          AFL2_MODEL_DESCRIPTIONS="${PROJECT_SOURCE_DIR}/data/modelmake")
# The generated textures and models: texmake's rule is defined by a list read after this one.
function(afl2_rendershot_textures)
  if(COMMAND afl2_use_textures)
    afl2_use_textures(rendershot)
  else()
    target_compile_definitions(rendershot
      PRIVATE AFL2_GENERATED_DATA="${PROJECT_BINARY_DIR}/data/GameAssets/Data")
  endif()
  if(COMMAND afl2_use_models)
    afl2_use_models(rendershot)
  endif()
endfunction()
cmake_language(DEFER CALL afl2_rendershot_textures)
