afl2_fuzz(fuzz_meshfolder SOURCES fuzz_meshfolder.cpp DEPS shared_renderanim)
