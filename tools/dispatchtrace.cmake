# dispatchtrace: the first records the scripted sample match hands to the visual side; the test
# build compares them with the golden trace that the release build writes.
afl2_executable(dispatchtrace
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatchtrace.cpp
  DEPS game_gameengine game_gameobj)
target_include_directories(dispatchtrace PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(dispatchtrace
  PRIVATE AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
afl2_strict_float(dispatchtrace)
