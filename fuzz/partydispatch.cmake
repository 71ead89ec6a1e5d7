afl2_fuzz(fuzz_partydispatch SOURCES fuzz_partydispatch.cpp DEPS shared_network_party kit_steam_datagram
  INCLUDES ${PROJECT_SOURCE_DIR}/tests)
