# ragdollplay: the sample soldier's ragdoll falling onto a map's ground, its boxes drawn through
# the debug drawing over the ground as PNG frames (GL device) and one summary line. The player
# (the physics world over the height mirror, the ragdoll, the frames) is a library of its own,
# which the ragdoll's picture test uses too.
afl2_library(tools_ragdollplay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ragdollplay/ragdollplayer.cpp
  DEPS tools_fxplay tools_terrainshot tools_modelmake shared_havok_physics shared_havok
       shared_userinterfaceproxies game_dirt engine_prismel engine_util engine_math)
target_include_directories(tools_ragdollplay PUBLIC ${CMAKE_CURRENT_LIST_DIR})
afl2_executable(ragdollplay
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ragdollplay/ragdollplay.cpp
  DEPS tools_ragdollplay tools_terrainshot engine_prismel)
# The soldier's skeleton comes from the models' descriptions.
target_compile_definitions(ragdollplay
  PRIVATE AFL2_MODEL_DESCRIPTIONS="${PROJECT_SOURCE_DIR}/data/modelmake")
# The generated textures: texmake's rule is defined by a list read after this one.
function(afl2_ragdollplay_textures)
  if(COMMAND afl2_use_textures)
    afl2_use_textures(ragdollplay)
  endif()
endfunction()
cmake_language(DEFER CALL afl2_ragdollplay_textures)
