# terrainshot: draws the ground of a scenario off-screen through OpenGL and writes the frame as
# a PNG file. The scene (the scenario's terrain, its mirror and drawing, the sun, the camera and
# the read-back) is a library of its own, which the ground's picture test uses too.
afl2_library(tools_terrainshot
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrainshot/groundscene.cpp
  DEPS game_dirt_render game_dirt shared_renderanim engine_prismel engine_filesystem engine_math
       engine_base)
target_include_directories(tools_terrainshot PUBLIC ${CMAKE_CURRENT_LIST_DIR})
afl2_executable(terrainshot
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/terrainshot/terrainshot.cpp
  DEPS tools_terrainshot engine_prismel)
# The generated textures: texmake's rule is defined by a list read after this one.
function(afl2_terrainshot_textures)
  if(COMMAND afl2_use_textures)
    afl2_use_textures(terrainshot)
  endif()
endfunction()
cmake_language(DEFER CALL afl2_terrainshot_textures)
