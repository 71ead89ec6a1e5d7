afl2_fuzz(fuzz_sessionpacket SOURCES fuzz_sessionpacket.cpp
  DEPS shared_network_session kit_steam_datagram engine_platform
  INCLUDES ${CMAKE_SOURCE_DIR}/tests)
