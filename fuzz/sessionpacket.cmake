afl2_fuzz(fuzz_sessionpacket SOURCES fuzz_sessionpacket.cpp
  DEPS shared_network_session shared_network_steam kit_steam_datagram INCLUDES "${PROJECT_SOURCE_DIR}/tests")
afl2_fuzz(fuzz_seekresponse SOURCES fuzz_seekresponse.cpp
  DEPS shared_network_session shared_network_steam kit_steam_datagram INCLUDES "${PROJECT_SOURCE_DIR}/tests")
