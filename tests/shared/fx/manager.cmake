# The effect manager: its registry by normalized name with the fallback type, the level of
# detail and the limits of creation, the settings and their callbacks, hooks, reset, the effect
# log, statistics, the effect resources and the settings file.
afl2_test(test_shared_fx_manager
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxmanager_test.cpp
  DEPS
    shared_fx
    engine_filesystem
)
