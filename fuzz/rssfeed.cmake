afl2_fuzz(fuzz_rssfeed SOURCES fuzz_rssfeed.cpp DEPS shared_network_steam)
