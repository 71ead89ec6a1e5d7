afl2_fuzz(fuzz_steamsessionpacket SOURCES fuzz_steamsessionpacket.cpp
  DEPS shared_network_session shared_network_steam kit_steam_datagram
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
afl2_fuzz(fuzz_steamseekresponse SOURCES fuzz_steamseekresponse.cpp
  DEPS shared_network_session shared_network_steam kit_steam_datagram
  INCLUDES "${PROJECT_SOURCE_DIR}/tests")
