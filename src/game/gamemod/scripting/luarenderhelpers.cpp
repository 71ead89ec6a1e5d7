/*
 * Turns script calls for circles, rectangles and single lines into segments handed one by one to
 * ScriptDebugLines. The two terrain shapes work in the x/z plane and take the height of each point
 * from the terrain, so a shape follows the ground at its points while the segments between them
 * stay straight. Input that is not finite is dropped silently before a segment is submitted; the
 * script gets no error.
 */
#include "game/gamemod/scripting/luarenderhelpers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/math/scalar.h"
#include "engine/velloc/luastackguard.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terraindebugdraw.h"
#include "game/gamemod/scripting/scriptdebuglines.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr const char* kTerrainLine = "TerrainLine";
constexpr float kCircleLift = 0.3f;
constexpr float kRectangleLift = 0.2f;

// The point (x, z) at the terrain's height plus the lift (0 without a world); read only.
Math::Vector3f OnTerrain(float x, float z, float lift)
{
    return TerrainDebugDraw::TerrainPoint(x, z, lift);
}

bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void TerrainCircle(Math::Vector3f centre, float radius, float red, float green, float blue,
                   unsigned segments, const char* category)
{
    if (!IsFinite(centre) || !std::isfinite(radius) || segments == 0)
    {
        return;
    }
    // Capping the count before the step is worked out keeps the circle closed: a request above
    // kMaxLines gives a coarser full circle, not an arc cut short.
    const unsigned count = std::min<unsigned>(segments, ScriptDebugLines::kMaxLines);
    const uint32_t colour = ScriptDebugLines::MakeColour(red, green, blue);
    const float step = Math::kTwoPi / static_cast<float>(count);
    // The point at angle 0, where the cosine is 1 and the sine 0. The loop ends at a full turn, so
    // its last segment comes back here: with 4 segments the step is a quarter turn and i = 4
    // closes the ring.
    Math::Vector3f previous = OnTerrain(centre.x + radius, centre.z, kCircleLift);
    for (unsigned i = 1; i <= count; ++i)
    {
        const float angle = step * static_cast<float>(i);
        const Math::Vector3f next = OnTerrain(centre.x + radius * Math::CosF(angle),
                                              centre.z + radius * Math::SinF(angle), kCircleLift);
        ScriptDebugLines::Instance().Submit(previous, next, colour, category);
        previous = next;
    }
}

void TerrainRect(Math::Vector3f centre, float halfWidth, float halfLength, float red, float green,
                 float blue, float angle)
{
    if (!IsFinite(centre) || !std::isfinite(halfWidth) || !std::isfinite(halfLength) ||
        !std::isfinite(angle))
    {
        return;
    }
    const uint32_t colour = ScriptDebugLines::MakeColour(red, green, blue);
    const float c = Math::CosF(angle);
    const float s = Math::SinF(angle);
    // Corners in order around the rectangle: (+w, +l), (-w, +l), (-w, -l), (+w, -l).
    const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    Math::Vector3f corners[4];
    for (int i = 0; i < 4; ++i)
    {
        const float w = signs[i][0] * halfWidth;
        const float l = signs[i][1] * halfLength;
        // Rotates the corner offset by the angle in x/z before the height is looked up, so each
        // corner gets the height of the place where it really lies. With halfWidth 2, halfLength 1
        // and a quarter turn (c = 0, s = 1), the first corner (+2, +1) lands at x - 1, z + 2.
        corners[i] = OnTerrain(centre.x + w * c - l * s, centre.z + w * s + l * c, kRectangleLift);
    }
    for (int i = 0; i < 4; ++i)
    {
        // The remainder joins corner 3 back to corner 0, which gives the fourth edge.
        ScriptDebugLines::Instance().Submit(corners[i], corners[(i + 1) % 4], colour, kTerrainLine);
    }
}

void DrawLine(Math::Vector3f from, Math::Vector3f to, int red, int green, int blue,
              LuaBinding::StackVar category)
{
    LuaStackGuard guard(category.state);
    std::string name = kTerrainLine;
    // Tests the type itself because lua_tolstring would also accept a number and change it to a
    // string in its stack slot. The text is copied with its length, so the name no longer depends
    // on Lua's memory.
    if (lua_type(category.state, category.index) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* text = lua_tolstring(category.state, category.index, &length);
        name.assign(text, length);
    }
    guard.LuaStackGuardRestore();
    if (!IsFinite(from) || !IsFinite(to))
    {
        return;
    }
    ScriptDebugLines::Instance().Submit(
        from, to,
        ScriptDebugLines::MakeColour(static_cast<float>(red), static_cast<float>(green),
                                     static_cast<float>(blue)),
        name);
}
}  // namespace

bool LuaRenderHelpersLib::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "dr_terraincircle", &TerrainCircle));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "dr_terrainrect", &TerrainRect));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "dr_drawline", &DrawLine));
    return true;
}
