afl2_fuzz(fuzz_walsreader SOURCES fuzz_walsreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_waysreader SOURCES fuzz_waysreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_cmrsreader SOURCES fuzz_cmrsreader.cpp DEPS game_gameengine)
afl2_fuzz(fuzz_tactreader SOURCES fuzz_tactreader.cpp DEPS game_gameengine)
