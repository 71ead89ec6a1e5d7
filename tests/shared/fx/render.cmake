# The batch renderer, the effect shaders bound to our shader manifest over the null device, and
# the planar collision surface.
afl2_test(test_shared_fx_render
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxbatchrenderer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxplanarsurface_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxshader_test.cpp
  DEPS
    shared_fx
    engine_prismel
)
