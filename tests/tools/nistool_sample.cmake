# The sample intro through the tool itself: `nistool make` rebuilds the committed file byte for
# byte, and `nistool dump` of it prints the sweep camera's three transform keys, the cut to the
# fixed camera, the actor's walk, the sounds, the movie and the triggers.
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
    "cut 2.500 to \"intro_hold\""
    "stream 7 Actor \"intro_quarry_leader\""
    "transform key 0.500: position (32.000, 0.000, -4.000)"
    "transform key 3.000: position (22.000, 0.000, -4.000)"
    "group \"NIS\", fade in 0.000, fade out 0.000"
    "sound 0.000: \"nis/ash_fields_intro_drone\""
    "sound 0.750: \"nis/ash_fields_intro_theme\""
    "movie 3.500: start"
    "Sky Rotation (kind 6), 2 keys"
    "trigger 2.000: slot 0"
    "vesk 1.125: \"Intro_Triggered()\""
    "point trigger 2.000 at \"intro_dust\""
    "explosion 3.250 at \"intro_blast\" radius 4.000"
    "remain squad \"intro_quarry\" blueprint \"sbps\\ordovar\\quarry_line\"")
  string(FIND "${dump}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump lacks '${line}':\n${dump}")
  endif()
endforeach()
string(REGEX MATCHALL "transform key [0-9.]+:" sweepAndHold "${dump}")
list(LENGTH sweepAndHold keys)
# three of the sweep, one of the fixed camera, one of each locator, two of the actor's walk and
# one of the effect
if(NOT keys EQUAL 9)
  message(FATAL_ERROR "the dump shows ${keys} transform keys, not 9:\n${dump}")
endif()
