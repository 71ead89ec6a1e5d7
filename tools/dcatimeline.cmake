# dcatimeline: the command timeline of the sample soldier's walk and death actions; the test
# build compares it with the golden trace that the release build writes.
afl2_executable(dcatimeline
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dcatimeline.cpp
  DEPS shared_dataconditionaction engine_filesystem)
target_compile_definitions(dcatimeline
  PRIVATE AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data"
          AFL2_GENERATED_DATA="${AFL2_GENERATED_DATA}")
add_dependencies(dcatimeline afl2_actions)
