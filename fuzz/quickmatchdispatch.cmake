afl2_fuzz(fuzz_quickmatchdispatch SOURCES fuzz_quickmatchdispatch.cpp DEPS shared_network_core
  shared_network_interfaces INCLUDES ${PROJECT_SOURCE_DIR}/tests)
