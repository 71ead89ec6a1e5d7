# Warning set shared by every target of ours. AFL2_WERROR turns them into errors.
function(afl2_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic
    -Wdouble-promotion          # 0.5 where 0.5f is meant
    -Wnon-virtual-dtor -Woverloaded-virtual
    -Wimplicit-fallthrough -Wformat=2 -Wcast-align -Wnull-dereference
    -Wmissing-declarations)
  # GCC 12 reports -Wrestrict inside libstdc++'s string concatenation at -O2 and above, on
  # code that does not overlap (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(AFL2_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
