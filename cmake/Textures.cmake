# The sample textures the build paints with texmake (tools/texmake.cmake makes the target
# afl2_textures; docs/formats/texmake.md lists the files).
#
#   AFL2_GENERATED_DATA            the folder they go to, mounted under "DATA" beside
#                                  data/GameAssets/Data
#   afl2_use_textures(<target>)    builds <target> after the textures and defines
#                                  AFL2_GENERATED_DATA (the folder's path) in its sources
#
# Included before any target is made, so that every list may call the function.

set(AFL2_GENERATED_DATA "${CMAKE_BINARY_DIR}/data/GameAssets/Data")

function(afl2_use_textures target)
  add_dependencies(${target} afl2_textures)
  target_compile_definitions(${target} PRIVATE AFL2_GENERATED_DATA="${AFL2_GENERATED_DATA}")
endfunction()
