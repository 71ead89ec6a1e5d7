# The binary effect files: header, field-by-field bodies, indexed paths, references by name;
# the fuzz target's seeds of the effect types.
afl2_test(test_shared_fx_binary
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bytestream_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxfuzzseeds_test.cpp
  DEPS
    shared_fx
    engine_filesystem
    engine_memory
)
