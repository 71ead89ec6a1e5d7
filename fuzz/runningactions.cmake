afl2_fuzz(fuzz_runningactions SOURCES fuzz_runningactions.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_runningactions PRIVATE "${PROJECT_SOURCE_DIR}/tests")
