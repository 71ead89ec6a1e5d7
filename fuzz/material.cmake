afl2_fuzz(fuzz_material SOURCES fuzz_material.cpp DEPS shared_renderanim
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
