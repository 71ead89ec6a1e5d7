# sgapack: packs a folder into one data archive (.sga, a zip file; docs/formats/sga.md).
afl2_executable(sgapack SOURCES ${CMAKE_CURRENT_LIST_DIR}/sgapack.cpp DEPS engine_filesystem)
