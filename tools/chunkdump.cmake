# chunkdump: prints a chunk container as a tree.
afl2_executable(chunkdump
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chunkdump.cpp
  DEPS engine_filesystem)
