# Floating-point rules of the simulation: every machine of a match must compute the same bits.
# SSE2 arithmetic only, no contraction into FMA, no fast-math, no C library math function.

# The simulation's module folders (src/game/gamemod/simulation/<folder>, each the library
# game_gamemod_simulation_<folder> with "/" as "_"): the simulation's CMakeLists adds them, and
# they join the list below.
set(AFL2_SIMULATION_MODULES
    abilities
    actions
    actions/core
    actions/functional
    animator
    combat
    controllers
    cover
    customdata
    dynamics
    events
    extensions
    formation
    hold
    modifiers
    plans
    player
    prerequisites
    production
    projectile
    queries
    simbase/pathfinding
    squadmove
    states
    upgrades
    wargear
    weapon)
# The libraries that hold simulation code: the deterministic math, the simulation core and its
# modules, the game-mod world with its scripts, computer players and survival mode, the
# data-condition-action library, the Lua host and binding the scripts run in, and the game
# session that steps the world and checks its sync, and the cinematics' object model (game_nis),
# which the trigger schedule reads inside the step. This list is the one place that says which
# libraries those are:
#   - afl2_library builds each of them with the strict flags (afl2_strict_float below);
#   - the test test_determinism scans each built library's undefined symbols and fails when one
#     references a C library math function (sin, cos, acos, atan2, exp, pow, log... and their
#     f and l forms), whose results differ between processors; simulation code calls
#     engine_numbrel's functions (Math::SinF, Math::Atan2F... in engine/math) instead.
# A new library that holds simulation code joins this list; a new module folder of the
# simulation joins AFL2_SIMULATION_MODULES.
set(AFL2_SIMULATION_LIBRARIES
    engine_numbrel
    engine_math
    engine_util
    engine_corvane
    engine_corvane_vesk
    engine_velloc
    shared_luabinding
    shared_dataconditionaction
    game_dirt
    game_gamemod_ai
    game_gamemod_contentmanagement
    game_gamemod_mecommand
    game_gamemod_mod
    game_gamemod_scripting
    game_gamemod_propertybags
    game_gameobj
    game_nis)
foreach(module IN LISTS AFL2_SIMULATION_MODULES)
  string(REPLACE "/" "_" library "game_gamemod_simulation_${module}")
  list(APPEND AFL2_SIMULATION_LIBRARIES ${library})
endforeach()

# The build refuses global flags that change float results. Two checks, both on the flags of
# every configuration of the build (CMAKE_<LANG>_FLAGS and CMAKE_<LANG>_FLAGS_<TYPE>):
#  - by name, the options that license the compiler to reorder, contract or simplify float
#    arithmetic, and -march=native, whose meaning changes with the machine that builds;
#  - by asking the compiler what the flags enable: FMA (-march=haswell, -march=x86-64-v3,
#    -mfma, -mavx512f...), fast-math's relaxations, or an evaluation method other than SSE2's
#    plain float and double (-mfpmath=387). -mtune only schedules instructions and is accepted.
set(AFL2_FORBIDDEN_FP_FLAGS
    -ffast-math -Ofast -funsafe-math-optimizations -fassociative-math -freciprocal-math
    -ffinite-math-only -march=native)
# Predefined macros the compiler sets when the flags enable a float change.
set(AFL2_FORBIDDEN_FP_MACROS
    __FMA__ __FMA4__ __FP_FAST_FMA __FP_FAST_FMAF __FAST_MATH__ __ASSOCIATIVE_MATH__
    __RECIPROCAL_MATH__)

# The flag of `flags` that changes float results, or "" when none does; `out_why` says how.
function(_afl2_float_flag_offence lang flags out_flag out_why)
  set(${out_flag} "" PARENT_SCOPE)
  separate_arguments(tokens UNIX_COMMAND "${flags}")
  foreach(token IN LISTS tokens)
    if(token IN_LIST AFL2_FORBIDDEN_FP_FLAGS)
      set(${out_flag} "${token}" PARENT_SCOPE)
      set(${out_why} "lets the compiler change float arithmetic" PARENT_SCOPE)
      return()
    endif()
    if(token MATCHES "^-ffp-contract=" AND NOT token STREQUAL "-ffp-contract=off")
      set(${out_flag} "${token}" PARENT_SCOPE)
      set(${out_why} "contracts multiplications and additions into FMA" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(NOT CMAKE_${lang}_COMPILER)
    return()
  endif()
  _afl2_float_macro_offence(${lang} "${tokens}" why)
  if(NOT why)
    return()
  endif()
  # Name the flag that does it: the first one that does it alone, else the whole set (or the
  # compiler's own defaults when there are no flags).
  if(tokens)
    set(culprit "${flags}")
  else()
    set(culprit "the default of ${CMAKE_${lang}_COMPILER}")
  endif()
  foreach(token IN LISTS tokens)
    if(token MATCHES "^-[mfO]")
      _afl2_float_macro_offence(${lang} "${token}" alone)
      if(alone)
        set(culprit "${token}")
        break()
      endif()
    endif()
  endforeach()
  set(${out_flag} "${culprit}" PARENT_SCOPE)
  set(${out_why} "${why}" PARENT_SCOPE)
endfunction()

# What the compiler says `tokens` enable that changes float results, or "".
function(_afl2_float_macro_offence lang tokens out_why)
  set(${out_why} "" PARENT_SCOPE)
  if(lang STREQUAL "C")
    set(source_lang c)
  else()
    set(source_lang c++)
  endif()
  execute_process(
    COMMAND ${CMAKE_${lang}_COMPILER} ${tokens} -dM -E -x ${source_lang} /dev/null
    OUTPUT_VARIABLE macros ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    return()
  endif()
  foreach(macro IN LISTS AFL2_FORBIDDEN_FP_MACROS)
    if(macros MATCHES "#define ${macro} ")
      set(${out_why} "makes the compiler define ${macro}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(macros MATCHES "#define __FINITE_MATH_ONLY__ 1")
    set(${out_why} "makes the compiler assume no infinity or NaN (__FINITE_MATH_ONLY__)"
        PARENT_SCOPE)
  elseif(macros MATCHES "#define __FLT_EVAL_METHOD__ ([^\n]*)" AND NOT CMAKE_MATCH_1 STREQUAL "0")
    set(${out_why} "evaluates float arithmetic in wider precision (__FLT_EVAL_METHOD__ ${CMAKE_MATCH_1})"
        PARENT_SCOPE)
  endif()
endfunction()

function(afl2_check_float_flags)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  foreach(lang CXX C)
    if(NOT lang IN_LIST languages)
      continue()
    endif()
    set(variables CMAKE_${lang}_FLAGS)
    if(build_type)
      list(APPEND variables CMAKE_${lang}_FLAGS_${build_type})
    endif()
    foreach(variable IN LISTS variables)
      _afl2_float_flag_offence(${lang} "${${variable}}" flag why)
      if(flag)
        message(FATAL_ERROR
          "${flag} in ${variable} ${why}, which breaks the deterministic simulation (every "
          "machine of a match must compute the same float bits); remove it from ${variable}")
      endif()
    endforeach()
  endforeach()
endfunction()

afl2_check_float_flags()

function(afl2_strict_float target)
  target_compile_options(${target} PRIVATE
    -msse2 -mfpmath=sse -ffp-contract=off -fno-fast-math)
endfunction()

# Stops the configure when a name of AFL2_SIMULATION_LIBRARIES is no library of the build, so
# that a renamed library cannot drop out of the strict flags and the symbol scan unnoticed.
function(afl2_check_simulation_libraries)
  foreach(library IN LISTS AFL2_SIMULATION_LIBRARIES)
    if(NOT TARGET ${library})
      message(FATAL_ERROR "AFL2_SIMULATION_LIBRARIES names ${library}, which is no library of the "
                          "build; update the list in cmake/StrictFloat.cmake")
    endif()
    get_target_property(type ${library} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      message(FATAL_ERROR "AFL2_SIMULATION_LIBRARIES names ${library}, which is no static library")
    endif()
  endforeach()
endfunction()
