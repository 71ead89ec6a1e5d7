afl2_fuzz(fuzz_groundrecord SOURCES fuzz_groundrecord.cpp DEPS game_gamemod_mod)
target_include_directories(fuzz_groundrecord PRIVATE "${PROJECT_SOURCE_DIR}/tests")
