afl2_fuzz(fuzz_surprisedata SOURCES fuzz_surprisedata.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_surprisedata PRIVATE "${PROJECT_SOURCE_DIR}/tests")
