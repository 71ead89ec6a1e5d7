# Floating-point flags of the simulation targets: every machine of a match must
# compute the same bits. SSE2 arithmetic only, no contraction into FMA, no fast-math.
set(AFL2_FORBIDDEN_FP_FLAGS -ffast-math -Ofast -march=native -mfma -funsafe-math-optimizations)

foreach(flag IN LISTS AFL2_FORBIDDEN_FP_FLAGS)
  string(FIND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${CMAKE_BUILD_TYPE}}" "${flag}" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "${flag} breaks the deterministic simulation; remove it from CMAKE_CXX_FLAGS")
  endif()
endforeach()

function(afl2_strict_float target)
  target_compile_options(${target} PRIVATE
    -msse2 -mfpmath=sse -ffp-contract=off -fno-fast-math)
endfunction()
