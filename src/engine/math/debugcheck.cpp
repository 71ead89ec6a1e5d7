/*
 * Sends a failed check's text and value to the trace, then lets the caller carry on.
 */
#include "engine/math/debugcheck.h"

#include "engine/debug/trace.h"

namespace Math::Internal
{
#ifndef NDEBUG
void DebugCheck(bool ok, const char* what, float value)
{
    if (!ok)
    {
        dbTracef("MATH -- %s (%g)", what, static_cast<double>(value));
    }
}
#endif
}  // namespace Math::Internal
