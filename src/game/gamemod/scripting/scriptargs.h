#pragma once

// Argument checks shared by the script libraries: a number a script hands to the simulation
// must be finite, or the call is a script error ("<function>: <what> is not a finite number")
// before anything changes.

#include <cstdint>

#include "engine/math/vector.h"

namespace ScriptArgs
{
bool IsFinite(const Math::Vector3f& v);
void RequireFinite(const char* function, const char* what, float value);
void RequireFinite(const char* function, const char* what, const Math::Vector3f& value);
// Seconds as ticks (10 a second), truncated toward zero and kept within ±2^30 ticks; a
// duration that is not finite is a script error.
int32_t SecondsToTicks(const char* function, float seconds);
}  // namespace ScriptArgs
