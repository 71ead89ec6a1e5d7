# The Lua effect format, the time-varying values and the curve helpers of the effect math.
afl2_test(test_shared_fx_lua
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxlua_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxmathcurve_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/timevarying_test.cpp
  DEPS
    shared_fx
    engine_velloc
)
