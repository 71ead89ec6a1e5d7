# attribtool: checks, compiles and prints blueprint folders (docs/formats/attrib.md).
afl2_executable(attribtool
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/attribtool/attribtool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/attribtool/keyreport.cpp
  DEPS
    game_gamemod_propertybags
    game_gamemod_simulation
)
