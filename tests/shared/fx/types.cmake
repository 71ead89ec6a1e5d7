# The bases of effect types and the shader identity they bind; the beam, combo,
# displacement, experimental ring, lens flare, light, mesh, ring, spray, streamer and trail types,
# the components, and the displacement and lens-flare passes.
afl2_test(test_shared_fx_types
  SOURCES
    fxbeam_test.cpp
    fxcombo_test.cpp
    fxcomponent_test.cpp
    fxdisplacement_test.cpp
    fxexpring_test.cpp
    fxlensflare_test.cpp
    fxlight_test.cpp
    fxmesh_test.cpp
    fxring_test.cpp
    fxspray_test.cpp
    fxstreamer_test.cpp
    fxtrail_test.cpp
    fxtype_test.cpp
  DEPS
    shared_fx
    engine_filesystem
    engine_velloc
)
