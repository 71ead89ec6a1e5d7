afl2_fuzz(fuzz_productioncommand SOURCES fuzz_productioncommand.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_productioncommand PRIVATE "${PROJECT_SOURCE_DIR}/tests")
