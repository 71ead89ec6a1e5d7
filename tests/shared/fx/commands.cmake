# The effect commands of animation events over a test context and the running manager.
afl2_test(test_shared_fx_commands
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxcommandfunction_test.cpp
  DEPS
    shared_fx
    shared_dataconditionaction
    engine_filesystem
)
