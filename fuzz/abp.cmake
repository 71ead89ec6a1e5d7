afl2_fuzz(fuzz_abp SOURCES fuzz_abp.cpp DEPS game_simvis)
