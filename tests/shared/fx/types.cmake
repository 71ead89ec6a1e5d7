# The bases of effect types and the shader identity they bind; the combo, displacement, ring,
# spray and streamer types, with the displacement and lens-flare passes.
afl2_test(test_shared_fx_types
  SOURCES
    fxcombo_test.cpp
    fxcomponent_test.cpp
    fxlensflare_test.cpp
    fxdisplacement_test.cpp
    fxring_test.cpp
    fxspray_test.cpp
    fxstreamer_test.cpp
    fxtype_test.cpp
  DEPS
    shared_fx
    engine_filesystem
    engine_velloc
)
