afl2_fuzz(fuzz_holdjump SOURCES fuzz_holdjump.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_holdjump PRIVATE "${PROJECT_SOURCE_DIR}/tests")
