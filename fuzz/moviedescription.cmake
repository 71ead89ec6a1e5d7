afl2_fuzz(fuzz_moviedescription SOURCES fuzz_moviedescription.cpp DEPS shared_renderanim
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
