afl2_fuzz(fuzz_matchdispatch SOURCES fuzz_matchdispatch.cpp DEPS shared_network_match kit_steam_datagram
  INCLUDES ${PROJECT_SOURCE_DIR}/tests)
