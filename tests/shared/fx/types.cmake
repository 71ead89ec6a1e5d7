# The bases of effect types and the shader identity they bind; the combo, experimental
# ring, ring, spray, streamer and trail types.
afl2_test(test_shared_fx_types
  SOURCES
    fxbeam_test.cpp
    fxcombo_test.cpp
    fxexpring_test.cpp
    fxlight_test.cpp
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
