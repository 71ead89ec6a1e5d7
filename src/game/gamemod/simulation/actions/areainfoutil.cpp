/*
 * Supplies the parts of the area search that need no template: picking the collision system,
 * gathering the candidates of a line, and two entry points that append to a group. Both entry
 * points end in VisitEntitiesInArea, which runs the functor and then the exact shape test on each
 * candidate, so the box built here has only to narrow the search.
 */
#include "game/gamemod/simulation/actions/areainfoutil.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/world.h"
#include "engine/math/obb.h"
#include "engine/numbrel/detmath.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

namespace
{
// Candidates the search expects; more simply grow the list.
constexpr size_t kExpectedCandidates = 256;

// The line's candidates: the box along the horizontal direction. False for a zero direction.
bool LineBox(const Math::Vector3f& centre, const AreaInfo& area, const Math::Vector3f& direction,
             Math::OBBf& box)
{
    const Math::Vector2f horizontal{direction.x, direction.z};
    // Dividing by the length below needs a horizontal part; a vertical direction has none either.
    // The y member of this 2D vector holds the world's z.
    if (horizontal == Math::Vector2f{})
    {
        return false;
    }
    const float length = Numbrel::Sqrt(Math::LengthSq(horizontal));
    const float nx = horizontal.x / length;
    const float nz = horizontal.y / length;
    const float halfLength = area.lineLength * 0.5f;
    // The line starts at the centre and runs forward, so the box's middle lies half a length
    // ahead: a line of 20 puts it 10 away, reaching 10 each way.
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

namespace AreaInfoUtil
{
const CollisionSystem* FindSearchCollision(const Math::Vector3f& centre)
{
    // The world pointer is tested first because the return below dereferences it.
    if (g_World == nullptr || !GroundDynamicsUtils::IsPointInsideWorld2D({centre.x, centre.z}))
    {
        return nullptr;
    }
    return &g_World->GetCollisionSystem();
}

bool FindLineCandidates(const CollisionSystem& collision, const Math::Vector3f& centre,
                        const AreaInfo& area, const Math::Vector3f& direction, uint32_t queryMask,
                        std::vector<CollisionSystem::Hit>& hits)
{
    Math::OBBf box;
    if (!LineBox(centre, area, direction, box))
    {
        return false;
    }
    hits.reserve(kExpectedCandidates);
    // Asking for id order here gives lines the same visiting order as circles and pies.
    collision.QueryEntities(box, queryMask, hits, nullptr, nullptr,
                            CollisionSystem::HitOrder::ById);
    return true;
}
}  // namespace AreaInfoUtil

// Entities are added behind those already in the group, which a caller can use to gather several
// areas.
void ForEachEntityInArea(const Math::Vector3f& centre, const AreaInfo& area,
                         const Math::Vector3f& direction, EntityGroupTemp& out,
                         const AreaInfoUtil::Functor& functor, int32_t mode, float from, float to)
{
    VisitEntitiesInArea(centre, area, direction, functor, mode, from, to,
                        [&out](Entity* entity) { out.push_back(entity); });
}

void CollectEntitiesInArea(const AreaInfoUtil::Functor& functor, EntityGroupTemp& out,
                           const AreaInfo& area, const Math::Vector3f& centre,
                           const Math::Vector3f& direction)
{
    // With SM_None the shape tests ignore the window, so these bounds stand for the whole area.
    ForEachEntityInArea(centre, area, direction, out, functor, SM_None, 0.0f, 1.0f);
}
