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
