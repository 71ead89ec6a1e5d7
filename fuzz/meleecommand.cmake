afl2_fuzz(fuzz_meleecommand SOURCES fuzz_meleecommand.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_meleecommand PRIVATE "${PROJECT_SOURCE_DIR}/tests")
