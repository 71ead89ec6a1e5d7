# physmake: writes physics blueprint files of Lua layouts, checks and prints them
# (docs/formats/physicsblueprint.md). Its layout reader is a library of its own, which the
# tool's tests use too.
afl2_library(tools_physmake
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/physmake/physicslayout.cpp
  DEPS
    shared_havok
    engine_velloc
    engine_util
)
target_include_directories(tools_physmake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/physmake)
afl2_executable(physmake SOURCES ${CMAKE_CURRENT_LIST_DIR}/physmake/physmake.cpp
                DEPS tools_physmake)
