afl2_fuzz(fuzz_joindata SOURCES fuzz_joindata.cpp DEPS shared_network_match kit_steam_datagram
  INCLUDES ${PROJECT_SOURCE_DIR}/tests)
