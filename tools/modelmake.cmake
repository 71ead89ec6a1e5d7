# modelmake: builds the sample models from their Lua descriptions (docs/formats/modelmake.md).
# Its description reader, shape builder and model builder are a library of their own, which the
# tool's tests use too.
afl2_library(tools_modelmake
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/modelmake/animationdescription.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modelmake/modelbuilder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modelmake/modeldescription.cpp
    ${CMAKE_CURRENT_LIST_DIR}/modelmake/shapebuilder.cpp
  DEPS
    tools_texmake
    shared_renderanim
    engine_prismel
    engine_velloc
    engine_util
)
target_include_directories(tools_modelmake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/modelmake)
afl2_executable(modelmake SOURCES ${CMAKE_CURRENT_LIST_DIR}/modelmake/modelmake.cpp
                DEPS tools_modelmake)

# The models are made into the build tree, in the folder AFL2_GENERATED_DATA beside the
# textures (cmake/Models.cmake), after the textures their materials name. The shaders come from
# data/GameAssets/Data. One stamp per description.
file(GLOB AFL2_MODEL_DESCRIPTIONS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/modelmake/*.lua")
set(AFL2_MODEL_STAMPS)
foreach(description IN LISTS AFL2_MODEL_DESCRIPTIONS)
  get_filename_component(stem "${description}" NAME_WE)
  set(stamp "${CMAKE_BINARY_DIR}/data/modelmake/${stem}.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND modelmake --stamp "${stamp}"
            --data "${PROJECT_SOURCE_DIR}/data/GameAssets/Data" --data "${AFL2_GENERATED_DATA}"
            "${AFL2_GENERATED_DATA}" "${description}"
    DEPENDS modelmake "${description}"
            "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/Shaders/shaders.lua"
    COMMENT "Building the models of data/modelmake/${stem}.lua"
    VERBATIM)
  list(APPEND AFL2_MODEL_STAMPS "${stamp}")
endforeach()
add_custom_target(afl2_models ALL DEPENDS ${AFL2_MODEL_STAMPS})
add_dependencies(afl2_models afl2_textures)
