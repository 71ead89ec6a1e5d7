# nistool: makes cinematic files of Lua descriptions and prints them back
# (docs/formats/cinematicdescription.md). Its reader, writer and dump are a library of their
# own, which the tool's tests use too.
afl2_library(tools_nistool
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/nistool/nisdescription.cpp
  DEPS
    game_nis
    engine_velloc
    engine_filesystem
    engine_util
)
target_include_directories(tools_nistool PUBLIC ${CMAKE_CURRENT_LIST_DIR}/nistool)
afl2_executable(nistool SOURCES ${CMAKE_CURRENT_LIST_DIR}/nistool.cpp DEPS tools_nistool)
