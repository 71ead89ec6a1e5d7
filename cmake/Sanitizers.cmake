# AddressSanitizer and UndefinedBehaviorSanitizer for the test build: applied to every
# target of the tree so that libraries and test executables agree.
if(AFL2_SANITIZE)
  # Three of the undefined-behaviour checks stay off: each check site carries a record of its
  # own, and the null, alignment and pointer-overflow sites alone made the objects and the many
  # statically linked test executables nearly three times their size (the test build outgrew
  # the disks it is built on). A null dereference is still reported by AddressSanitizer.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-sanitize=alignment,null,pointer-overflow -fno-omit-frame-pointer)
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
