# The effects' start-up constants and the name-set fields of the reflection and binary files.
afl2_test(test_shared_fx_tables
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxkeys_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nameset_test.cpp
  DEPS
    shared_fx
    engine_filesystem
)
