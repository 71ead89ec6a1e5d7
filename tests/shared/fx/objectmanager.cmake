# The object managers and the per-frame update, and the environments they call.
afl2_test(test_shared_fx_objectmanager
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fxobjectmanager_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxphyworldenv_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxenvironment_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fxenvironmentmotion_test.cpp
  DEPS
    shared_fx
    engine_filesystem
    engine_debug
)
