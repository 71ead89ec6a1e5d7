# The bases of effect types and the shader identity they bind.
afl2_test(test_shared_fx_types
  SOURCES
    fxtype_test.cpp
  DEPS
    shared_fx
)
