afl2_fuzz(fuzz_controllerload SOURCES fuzz_controllerload.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_controllerload PRIVATE "${PROJECT_SOURCE_DIR}/tests")
