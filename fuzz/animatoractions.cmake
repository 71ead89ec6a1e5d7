afl2_fuzz(fuzz_animatoractions SOURCES fuzz_animatoractions.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_animatoractions PRIVATE "${PROJECT_SOURCE_DIR}/tests")
