/*
 * Stops NaN and infinite script numbers with a Lua binding exception that names the calling
 * function and the argument, and converts seconds to ticks.
 */
#include "game/gamemod/scripting/scriptargs.h"

#include <cmath>

#include "shared/velloc/binding/luaargs.h"

namespace ScriptArgs
{
bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void RequireFinite(const char* function, const char* what, float value)
{
    if (!std::isfinite(value))
    {
        ThrowLuaBindingException("%s: %s is not a finite number", function, what);
    }
}

void RequireFinite(const char* function, const char* what, const Math::Vector3f& value)
{
    if (!IsFinite(value))
    {
        ThrowLuaBindingException("%s: %s is not a finite number", function, what);
    }
}

int32_t SecondsToTicks(const char* function, float seconds)
{
    RequireFinite(function, "the duration", seconds);
    const float ticks = seconds * 10.0f;
    constexpr float kLimit = 1073741824.0f;
    // The clamp precedes the cast because converting a float beyond int32_t is undefined. 2.57
    // seconds gives 25 ticks; 2e8 seconds gives 1073741824.
    return static_cast<int32_t>(ticks < -kLimit ? -kLimit : (ticks > kLimit ? kLimit : ticks));
}
}  // namespace ScriptArgs
