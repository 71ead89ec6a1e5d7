# actionmake: writes the sample ".action" files from their Lua descriptions and checks the
# action files of a folder (docs/formats/actionmake.md). Its reader and writer are a library
# of their own, which the tool's tests use too.
afl2_library(tools_actionmake
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/actionmake/actiondescription.cpp
  DEPS
    shared_dataconditionaction
    engine_velloc
    engine_filesystem
    engine_util
    engine_base
)
target_include_directories(tools_actionmake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/actionmake)
afl2_executable(actionmake SOURCES ${CMAKE_CURRENT_LIST_DIR}/actionmake/actionmake.cpp
                DEPS tools_actionmake)

# The sample actions are made into the build tree beside the generated models, from the
# descriptions kept in data/GameAssets/Data/art/actions (the ".action" of each "<name>.lua" at
# the same place below AFL2_GENERATED_DATA, where the action database finds it).
set(AFL2_ACTION_SOURCE_ROOT "${PROJECT_SOURCE_DIR}/data/GameAssets/Data/art/actions")
file(GLOB_RECURSE AFL2_ACTION_DESCRIPTIONS CONFIGURE_DEPENDS "${AFL2_ACTION_SOURCE_ROOT}/*.lua")
set(AFL2_ACTION_FILES)
foreach(description IN LISTS AFL2_ACTION_DESCRIPTIONS)
  file(RELATIVE_PATH relative "${AFL2_ACTION_SOURCE_ROOT}" "${description}")
  string(REGEX REPLACE "\\.lua$" ".action" relative "${relative}")
  set(output "${AFL2_GENERATED_DATA}/art/actions/${relative}")
  get_filename_component(folder "${output}" DIRECTORY)
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND actionmake "${description}" "${output}"
    DEPENDS actionmake "${description}"
    COMMENT "Building the action art/actions/${relative}"
    VERBATIM)
  list(APPEND AFL2_ACTION_FILES "${output}")
endforeach()
add_custom_target(afl2_actions ALL DEPENDS ${AFL2_ACTION_FILES})
