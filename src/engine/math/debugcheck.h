#pragma once

// Debug checks of the math library: inputs that the functions accept but that give meaningless
// results (a singular matrix, a zero quaternion). A debug build traces "MATH -- " and the
// finding; a release build checks nothing. Callers in the simulation must never reach them.

namespace Math::Internal
{
#ifdef NDEBUG
inline void DebugCheck(bool, const char*, float) {}
#else
// Traces "MATH -- <what> (<value>)" unless ok.
void DebugCheck(bool ok, const char* what, float value);
#endif
}  // namespace Math::Internal
