#pragma once

// The entity search over an action area: one collision query around the area with the
// functor's query mask, then, in entity id order, the functor's cheap test before the exact
// shape test of areainfo.h. Functors of their own live with their users (targeted actions,
// explosions, capture points, cover).

#include <cstdint>

#include "engine/corvane/target/grouptemp.h"
#include "engine/math/vector.h"

class Entity;
struct AreaInfo;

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
