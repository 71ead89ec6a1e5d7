# Warning set shared by every target of ours. AFL2_WERROR turns them into errors.
function(afl2_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic
    -Wdouble-promotion          # 0.5 where 0.5f is meant
    -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2 -Wcast-align -Wnull-dereference
    -Wmissing-declarations)
  if(AFL2_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
