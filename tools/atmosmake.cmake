# atmosmake: makes atmosphere files of Lua descriptions and prints them back
# (docs/formats/atmosphere.md). Its reader and writer are a library of their own, which the
# tool's tests use too.
afl2_library(tools_atmosmake
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/atmosmake/atmospheredescription.cpp
  DEPS
    tools_texmake
    shared_renderanim
    engine_prismel
    engine_velloc
    engine_filesystem
    engine_util
)
target_include_directories(tools_atmosmake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/atmosmake)
afl2_executable(atmosmake SOURCES ${CMAKE_CURRENT_LIST_DIR}/atmosmake/atmosmake.cpp
                DEPS tools_atmosmake)
