# replaychecksums: prints the checksum stream of a replay.
afl2_executable(replaychecksums
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/replaychecksums.cpp
  DEPS engine_filesystem)
