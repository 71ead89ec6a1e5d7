# The sample intro through the tool itself: `nistool make` rebuilds the committed file byte for
# byte, and `nistool dump` of it prints the sweep camera's three transform keys and the cut to
# the fixed camera.
#   cmake -DNISTOOL=<tool> -DDESCRIPTION=<.nis.lua> -DCOMMITTED=<.nis> -DOUT=<made .nis> -P ...
execute_process(COMMAND "${NISTOOL}" make "${DESCRIPTION}" "${OUT}" RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "nistool make failed (${made})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}" "${COMMITTED}"
  RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what nistool makes of ${DESCRIPTION}")
endif()
execute_process(COMMAND "${NISTOOL}" dump "${COMMITTED}" RESULT_VARIABLE dumped
  OUTPUT_VARIABLE dump)
if(NOT dumped EQUAL 0)
  message(FATAL_ERROR "nistool dump failed (${dumped})")
endif()
foreach(line
    "stream 1 Camera \"intro_sweep\""
    "transform key 0.000: position (75.000, 30.000, -30.000) rotation (16.600, -55.500, 22.600)"
    "transform key 1.250: position (62.000, 24.000, -8.000) rotation (12.400, -71.500, 32.800)"
    "transform key 2.500: position (50.000, 18.000, 14.000) rotation (-15.100, -109.200, 36.800)"
    "cut 2.500 to \"intro_hold\"")
  string(FIND "${dump}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump lacks '${line}':\n${dump}")
  endif()
endforeach()
string(REGEX MATCHALL "transform key [0-9.]+:" sweepAndHold "${dump}")
list(LENGTH sweepAndHold keys)
if(NOT keys EQUAL 4)  # three of the sweep, one of the fixed camera
  message(FATAL_ERROR "the dump shows ${keys} transform keys, not 4:\n${dump}")
endif()
