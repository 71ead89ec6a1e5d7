afl2_test(test_shared_fx_core
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxbase_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxmath_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxmemory_test.cpp
  DEPS
    shared_fx
)
