#include "game/gamemod/simulation/actions/areainfoutil.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/math/obb.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/actions/areainfo.h"
#include "game/gamemod/simulation/grounddynamicsutils.h"

namespace
{
// Candidates the search expects; more simply grow the list.
constexpr size_t kExpectedCandidates = 256;

// The line's candidates: the box along the horizontal direction. False for a zero direction.
bool LineBox(const Math::Vector3f& centre, const AreaInfo& area, const Math::Vector3f& direction,
             Math::OBBf& box)
{
    const Math::Vector2f horizontal{direction.x, direction.z};
    if (horizontal == Math::Vector2f{})
    {
        return false;
    }
    const float length = Numbrel::Sqrt(Math::LengthSq(horizontal));
    const float nx = horizontal.x / length;
    const float nz = horizontal.y / length;
    const float halfLength = area.lineLength * 0.5f;
    box.centre = centre + Math::Vector3f{nx, 0.0f, nz} * halfLength;
    box.axes[0] = {nz, 0.0f, -nx};
    box.axes[1] = {0.0f, 1.0f, 0.0f};
    box.axes[2] = {nx, 0.0f, nz};
    box.extents[0] = area.outerRadius * 0.5f;
    box.extents[1] = area.outerRadius;  // the membership test bounds the height
    box.extents[2] = halfLength;
    return true;
}
}  // namespace

void ForEachEntityInArea(const Math::Vector3f& centre, const AreaInfo& area,
                         const Math::Vector3f& direction, EntityGroupTemp& out,
                         const AreaInfoUtil::Functor& functor, int32_t mode, float from, float to)
{
    if (g_World == nullptr || !GroundDynamicsUtils::IsPointInsideWorld2D({centre.x, centre.z}))
    {
        return;
    }
    const CollisionSystem& collision = g_World->GetCollisionSystem();
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    hits.reserve(kExpectedCandidates);
    switch (area.kind)
    {
        case AreaInfo::AK_Circle:
        case AreaInfo::AK_Pie:
            collision.QueryEntities(Math::Spheref{centre, area.outerRadius}, functor.GetQueryMask(),
                                    hits, nullptr, nullptr, CollisionSystem::HitOrder::ById);
            break;
        case AreaInfo::AK_Line:
        {
            Math::OBBf box;
            if (!LineBox(centre, area, direction, box))
            {
                return;
            }
            collision.QueryEntities(box, functor.GetQueryMask(), hits, nullptr, nullptr,
                                    CollisionSystem::HitOrder::ById);
            break;
        }
        default:
            return;
    }
    // The search decides in id order, whatever the distances.
    if (area.kind == AreaInfo::AK_Circle)
    {
        // A circle's band is the same for every candidate: worked out once.
        const RadialBand band = GetCircleSweepBand(area, mode, from, to);
        for (const CollisionSystem::Hit& hit : hits)
        {
            if (functor.Accept(hit.entity) &&
                band.Contains(Math::LengthSq(hit.entity->GetPosition() - centre)))
            {
                out.push_back(hit.entity);
            }
        }
        return;
    }
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (functor.Accept(hit.entity) &&
            IsEntityInAreaSweep(area, mode, *hit.entity, centre, direction, from, to))
        {
            out.push_back(hit.entity);
        }
    }
}

void CollectEntitiesInArea(const AreaInfoUtil::Functor& functor, EntityGroupTemp& out,
                           const AreaInfo& area, const Math::Vector3f& centre,
                           const Math::Vector3f& direction)
{
    ForEachEntityInArea(centre, area, direction, out, functor, SM_None, 0.0f, 1.0f);
}
