afl2_fuzz(fuzz_customdata SOURCES fuzz_customdata.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_customdata PRIVATE "${PROJECT_SOURCE_DIR}/tests")
