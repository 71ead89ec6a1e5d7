# The effect classes' properties, reflection and class registration.
afl2_test(test_shared_fx_reflect
  SOURCES
    fxproperties_test.cpp
    fxreflect_test.cpp
    fxregistration_test.cpp
  DEPS
    shared_fx
)
