afl2_fuzz(fuzz_holdpayloads SOURCES fuzz_holdpayloads.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_holdpayloads PRIVATE "${PROJECT_SOURCE_DIR}/tests")
