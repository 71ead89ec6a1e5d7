#pragma once

// The entity search over an action area: one collision query around the area with the
// functor's query mask, then, in entity id order, the functor's cheap test before the exact
// shape test of areainfo.h. Functors of their own live with their users (targeted actions,
// explosions, capture points, cover).

#include <cstdint>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/grouptemp.h"
#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"

namespace AreaInfoUtil
{
// Decides which entities a search keeps, and which collision attributes it asks for.
class Functor
{
public:
    virtual ~Functor() = default;
    virtual bool Accept(const Entity* entity) const = 0;
    virtual uint32_t GetQueryMask() const = 0;
};
}  // namespace AreaInfoUtil

namespace AreaInfoUtil
{
// The collision system an area search around `centre` asks; null without a world or when the
// centre lies outside it.
const CollisionSystem* FindSearchCollision(const Math::Vector3f& centre);
// The line's candidates in id order (the box below); false for a zero direction.
bool FindLineCandidates(const CollisionSystem& collision, const Math::Vector3f& centre,
                        const AreaInfo& area, const Math::Vector3f& direction, uint32_t queryMask,
                        std::vector<CollisionSystem::Hit>& hits);
}  // namespace AreaInfoUtil

// Hands `take(Entity*)` each entity ForEachEntityInArea would append, in the same order, as it
// is found. `AreaFunctor` is the functor's own class, so that a final one's test is inlined
// into the search.
template <typename AreaFunctor, typename Take>
void VisitEntitiesInArea(const Math::Vector3f& centre, const AreaInfo& area,
                         const Math::Vector3f& direction, const AreaFunctor& functor, int32_t mode,
                         float from, float to, Take&& take)
{
    const CollisionSystem* collision = AreaInfoUtil::FindSearchCollision(centre);
    if (collision == nullptr)
    {
        return;
    }
    // The search decides in id order, whatever the distances.
    switch (area.kind)
    {
        case AreaInfo::AK_Circle:
        {
            // A circle's band is the same for every candidate: worked out once.
            const RadialBand band = GetCircleSweepBand(area, mode, from, to);
            collision->VisitEntitiesById(
                Math::Spheref{centre, area.outerRadius}, functor.GetQueryMask(),
                [&](Entity* entity)
                {
                    if (functor.Accept(entity) &&
                        band.Contains(Math::LengthSq(entity->GetPosition() - centre)))
                    {
                        take(entity);
                    }
                });
            return;
        }
        case AreaInfo::AK_Pie:
            collision->VisitEntitiesById(
                Math::Spheref{centre, area.outerRadius}, functor.GetQueryMask(),
                [&](Entity* entity)
                {
                    if (functor.Accept(entity) &&
                        IsEntityInPieSweep(area, mode, *entity, centre, direction, from, to))
                    {
                        take(entity);
                    }
                });
            return;
        case AreaInfo::AK_Line:
        {
            CollisionSystem::ScratchHits scratchHits;
            std::vector<CollisionSystem::Hit>& hits = *scratchHits;
            if (!AreaInfoUtil::FindLineCandidates(*collision, centre, area, direction,
                                                  functor.GetQueryMask(), hits))
            {
                return;
            }
            for (const CollisionSystem::Hit& hit : hits)
            {
                if (functor.Accept(hit.entity) &&
                    IsEntityInLineSweep(area, mode, *hit.entity, centre, direction, from, to))
                {
                    take(hit.entity);
                }
            }
            return;
        }
        default:
            return;
    }
}

// Appends (the group is not cleared) every entity the functor accepts that lies in the area
// swept by `mode` over [from, to]. Nothing when the centre lies outside the world or the area's
// kind is unknown. Candidates: circles and pies a sphere of the outer radius around the centre;
// lines an oriented box along the horizontal direction (nothing for a zero one), L/2 long on
// each side of its middle and r_o/2 wide on each side, narrower than the r_o the membership test
// allows.
void ForEachEntityInArea(const Math::Vector3f& centre, const AreaInfo& area,
                         const Math::Vector3f& direction, EntityGroupTemp& out,
                         const AreaInfoUtil::Functor& functor, int32_t mode, float from, float to);
// The whole area (mode none, window [0, 1]).
void CollectEntitiesInArea(const AreaInfoUtil::Functor& functor, EntityGroupTemp& out,
                           const AreaInfo& area, const Math::Vector3f& centre,
                           const Math::Vector3f& direction);
