afl2_fuzz(fuzz_dca SOURCES fuzz_dca.cpp DEPS shared_dataconditionaction)
