#pragma once

// Argument checks shared by the script libraries: a number a script hands to the simulation
// must be finite, or the call is a script error ("<function>: <what> is not a finite number")
// before anything changes.

#include "engine/math/vector.h"

namespace ScriptArgs
{
bool IsFinite(const Math::Vector3f& v);
void RequireFinite(const char* function, const char* what, float value);
void RequireFinite(const char* function, const char* what, const Math::Vector3f& value);
}  // namespace ScriptArgs
