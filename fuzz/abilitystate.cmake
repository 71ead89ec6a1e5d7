afl2_fuzz(fuzz_abilitystate SOURCES fuzz_abilitystate.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_abilitystate PRIVATE "${PROJECT_SOURCE_DIR}/tests")
