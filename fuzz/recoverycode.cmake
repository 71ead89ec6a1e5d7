afl2_fuzz(fuzz_recoverycode SOURCES fuzz_recoverycode.cpp DEPS shared_assist)
