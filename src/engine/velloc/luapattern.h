#pragma once

// The string library's pattern functions with bounded matching. Lua's own matcher recurses
// once per pattern item without a bound and is not counted by the instruction hook, so a long
// pattern can overflow the C stack and a backtracking one can run for hours. These functions
// take the same pattern language (find, match, gmatch, gsub and the gfind alias, with the same
// arguments, results and error messages) but raise a Lua error "pattern too complex ..." when
// the matcher nests deeper than kMaxPatternDepth or does more than kMaxPatternWork steps in
// one call. string.rep is replaced too: an empty text repeated makes the empty string at once
// instead of looping for every count. Every Velloc opens them over the string library's own.

#include <cstdint>

#include <lua.hpp>

namespace velloc
{
// Nesting of the matcher: one level per quantified item or capture still open.
constexpr int kMaxPatternDepth = 200;
// Matching steps (items tried, repetitions scanned) in one call of a pattern function; a
// gmatch iterator counts per call of the iterator.
constexpr uint64_t kMaxPatternWork = 10'000'000;

// Replaces find, match, gmatch, gsub, rep (and gfind when present) in the "string" table of
// the globals. Does nothing when the state has no string library.
void InstallBoundedPatterns(lua_State* thread);
}  // namespace velloc
