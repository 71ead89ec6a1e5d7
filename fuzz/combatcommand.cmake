afl2_fuzz(fuzz_combatcommand SOURCES fuzz_combatcommand.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_combatcommand PRIVATE "${PROJECT_SOURCE_DIR}/tests")
