afl2_fuzz(fuzz_rendermodel SOURCES fuzz_rendermodel.cpp DEPS shared_renderanim
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
afl2_fuzz(fuzz_modelfile SOURCES fuzz_modelfile.cpp DEPS shared_renderanim
  DEFINITIONS AFL2_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/data/GameAssets/Data")
