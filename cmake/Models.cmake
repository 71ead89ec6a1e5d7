# The sample models the build makes with modelmake (tools/modelmake.cmake makes the target
# afl2_models; docs/formats/modelmake.md lists the files).
#
#   afl2_use_models(<target>)    builds <target> after the models (and their textures) and
#                                defines AFL2_GENERATED_DATA (the folder they go to, mounted
#                                under "DATA" beside data/GameAssets/Data) in its sources
#
# Included after cmake/Textures.cmake, before any target is made.

function(afl2_use_models target)
  add_dependencies(${target} afl2_models)
  afl2_use_textures(${target})
endfunction()
