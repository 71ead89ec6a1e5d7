# The binary effect files: header, field-by-field bodies, indexed paths, references by name.
afl2_test(test_shared_fx_binary
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bytestream_test.cpp
  DEPS
    shared_fx
    engine_filesystem
    engine_memory
)
