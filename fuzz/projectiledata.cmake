afl2_fuzz(fuzz_projectiledata SOURCES fuzz_projectiledata.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_projectiledata PRIVATE "${PROJECT_SOURCE_DIR}/tests")
