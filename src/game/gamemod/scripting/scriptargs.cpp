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
}  // namespace ScriptArgs
