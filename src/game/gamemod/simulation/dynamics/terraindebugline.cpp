/*
 * Turns a start and an end on the ground into a polyline over the terrain and hands it out as
 * segments. Set only stores the ends and marks the points stale; Draw rebuilds them when needed
 * and then reuses them, so later terrain changes show only after another Set or Build.
 */
#include "game/gamemod/simulation/dynamics/terraindebugline.h"

#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/world.h"
#include "engine/math/scalar.h"

namespace
{
// The ends of a line never set (FLT_MAX), or not finite, make no line.
bool IsUsable(const Math::Vector2f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && Math::FabsF(p.x) < Math::kMaxFloat &&
           Math::FabsF(p.y) < Math::kMaxFloat;
}

float WorldHeight(float x, float z)
{
    return g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, 3) : 0.0f;
}
}  // namespace

void TerrainDebugLine::Set(const Math::Vector2f& start, const Math::Vector2f& end, uint32_t colour)
{
    m_start = start;
    m_end = end;
    m_colour = colour;
    m_built = false;
}

void TerrainDebugLine::Build(const HeightQuery& height)
{
    const HeightQuery query = height ? height : HeightQuery(WorldHeight);
    auto at = [&](const Math::Vector2f& p) {
        return Math::Vector3f{p.x, query(p.x, p.y) + kLift, p.y};
    };
    m_points.clear();
    // Set before the ends are checked, so an unusable line stays empty without being rebuilt on
    // each draw.
    m_built = true;
    if (!IsUsable(m_start) || !IsUsable(m_end))
    {
        return;
    }
    const Math::Vector2f delta = m_end - m_start;
    const float length = Math::Length(delta);
    // A length of 1.7 gives floor(3.4) = 3 samples, at 0.5, 1.0 and 1.5; the end is added
    // separately. Each sample is stored at most once, so n + 2 points suffice.
    const float steps = std::isfinite(length) ? Math::FloorF(length / kStep) : 0.0f;
    const auto n = static_cast<size_t>(steps);
    m_points.reserve(n + 2);
    m_points.push_back(at(m_start));
    const Math::Vector2f step = n > 0 ? delta * (kStep / length) : Math::Vector2f{};
    float previous = m_points.back().y;
    bool flatPending = false;
    Math::Vector3f flatEnd{};
    for (size_t i = 1; i <= n; ++i)
    {
        const Math::Vector3f point = at(m_start + step * static_cast<float>(i));
        // A level sample is held back and overwritten by the next level one. Heights 1, 1, 1, 2
        // store the first, then the third and fourth together when the height changes, so the
        // slope starts where the level run ends.
        if (point.y != previous)
        {
            if (flatPending)
            {
                m_points.push_back(flatEnd);
                flatPending = false;
            }
            m_points.push_back(point);
        }
        else
        {
            flatPending = true;
            flatEnd = point;
        }
        previous = point.y;
    }
    m_points.push_back(at(m_end));
}

void TerrainDebugLine::Draw(const LineSink& sink, const HeightQuery& height)
{
    if (!m_built)
    {
        // The height query matters only when the points are rebuilt; otherwise it is ignored.
        Build(height);
    }
    if (m_points.size() < 2 || !sink)
    {
        return;
    }
    for (size_t i = 1; i < m_points.size(); ++i)
    {
        sink(m_points[i - 1], m_points[i], m_colour);
    }
}
