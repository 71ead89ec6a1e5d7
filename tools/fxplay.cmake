# fxplay: plays one effect at a point at 30 frames a second over the null device (counts per
# frame and a summary) or the GL device (PNG frames over a map's ground). The player (the effect
# manager, the collision surface over the terrain, the frame steps) is a library of its own,
# which the effect frames' picture test and the bench use too.
afl2_library(tools_fxplay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fxplay/effectplayer.cpp
  DEPS shared_fx game_gameengine_ui game_dirt engine_math)
target_include_directories(tools_fxplay PUBLIC ${CMAKE_CURRENT_LIST_DIR})
afl2_executable(fxplay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fxplay/fxplay.cpp
  DEPS tools_fxplay tools_terrainshot engine_prismel shared_havok_fxphysics game_simvis)
# The generated textures: texmake's rule is defined by a list read after this one.
function(afl2_fxplay_textures)
  if(COMMAND afl2_use_textures)
    afl2_use_textures(fxplay)
  endif()
endfunction()
cmake_language(DEFER CALL afl2_fxplay_textures)
