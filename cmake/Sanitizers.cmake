# AddressSanitizer and UndefinedBehaviorSanitizer for the test build: applied to every
# target of the tree so that libraries and test executables agree.
if(AFL2_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
