afl2_fuzz(fuzz_squadwargear SOURCES fuzz_squadwargear.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_squadwargear PRIVATE "${PROJECT_SOURCE_DIR}/tests")
