afl2_fuzz(fuzz_carriedsaves SOURCES fuzz_carriedsaves.cpp DEPS game_gamemod_simulation)
target_include_directories(fuzz_carriedsaves PRIVATE "${PROJECT_SOURCE_DIR}/tests")
