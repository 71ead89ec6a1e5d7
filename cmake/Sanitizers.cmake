# AddressSanitizer and UndefinedBehaviorSanitizer for the test build: applied to every
# target of the tree so that libraries and test executables agree.
if(AFL2_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The test build links many large executables: without position independence they keep no
  # dynamic relocations, and their debug sections are compressed (reports keep their lines).
  add_link_options(-no-pie -Wl,--compress-debug-sections=zlib)
endif()

# The libFuzzer build: every library carries the fuzzer's coverage counters, so that what a
# target reaches inside the libraries (not only its own source) guides the fuzzer; the targets
# themselves link libFuzzer (fuzz/CMakeLists.txt).
if(AFL2_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
