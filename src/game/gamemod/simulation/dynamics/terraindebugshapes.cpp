/*
 * Places points on the terrain and draws circles over it as line segments. Each corner takes its
 * own height from TerrainPoint, so the outline follows uneven ground at its corners and runs
 * straight between them; the height of the centre is not used.
 */
#include "game/gamemod/simulation/dynamics/terraindebugshapes.h"

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/world.h"
#include "engine/math/scalar.h"
#include "engine/util/debugrender.h"

namespace TerrainDebugDraw
{
Math::Vector3f TerrainPoint(float x, float z, float lift)
{
    const float height = g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(
                                                  x, z, CollisionSystem::QT_All)
                                            : 0.0f;
    return Math::Vector3f{x, height + lift, z};
}

void DebugDrawTerrainCircle(int32_t count, const Math::Vector3f& centre, float radius,
                            Math::Colour colour, std::string_view category)
{
    if (count < 3)
    {
        return;
    }
    const auto corner = [&](int32_t k)
    {
        // Corners run from a full turn downwards: with a count of 4 they lie at 2 pi, 3/2 pi, pi
        // and 1/2 pi.
        const float angle =
            Math::kTwoPi * static_cast<float>(count - k) / static_cast<float>(count);
        return TerrainPoint(centre.x + radius * Math::CosF(angle),
                            centre.z + radius * Math::SinF(angle), kLineLift);
    };
    const auto line = [&](const Math::Vector3f& from, const Math::Vector3f& to) {
        DebugRender::Draw(DebugRender::Line{from, to, colour.Packed()}, category);
    };
    const Math::Vector3f first = corner(0);  // at 2 pi
    Math::Vector3f previous = first;
    for (int32_t k = 1; k < count; ++k)
    {
        const Math::Vector3f next = corner(k);
        line(previous, next);
        previous = next;
    }
    // Closing on the stored first corner makes the ends meet exactly, without a second terrain
    // query.
    line(previous, first);
}
}  // namespace TerrainDebugDraw
