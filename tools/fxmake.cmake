# fxmake: makes the binary effect files of Lua effect sources and reads them back
# (docs/formats/effects.md). Its workshop is a library of its own, which the sample tests use.
afl2_library(tools_fxmake
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxmake/effectworkshop.cpp
  DEPS
    shared_fx
    engine_filesystem
    engine_prismel
    engine_velloc
    engine_util
)
target_include_directories(tools_fxmake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fxmake)
afl2_executable(fxmake SOURCES ${CMAKE_CURRENT_LIST_DIR}/fxmake/fxmake.cpp DEPS tools_fxmake)
