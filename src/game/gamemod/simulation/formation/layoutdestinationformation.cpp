/*
 * Turns a group move order into ground positions, at most one per squad. GroupMoveDirection yields
 * a unit direction in the ground plane, and LayoutDestinationFormation builds a forward and a
 * right axis from the direction it is given and places the scaled pattern on them. The pathing
 * data of a single member stands in for all squads, so each spot is checked for that member's
 * layer and size. Nothing is kept between calls.
 */
#include "game/gamemod/simulation/formation/layoutdestinationformation.h"

#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/formation/destinationformation.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
Math::Vector3f Normalised(const Math::Vector3f& v)
{
    const float lengthSqr = v.x * v.x + v.y * v.y + v.z * v.z;
    // A NaN length fails the first test, so isfinite has to catch it along with infinity; without
    // the fallback the division below would spread NaN into the spots.
    if (lengthSqr <= 0.0f || !std::isfinite(lengthSqr))
    {
        return {0.0f, 0.0f, 1.0f};
    }
    const float length = std::sqrt(lengthSqr);
    return {v.x / length, v.y / length, v.z / length};
}

// The first squad's first member: the one whose pathing data the spots are checked with.
const Entity* FirstMember(const std::vector<const Squad*>& squads)
{
    if (squads.empty() || squads[0] == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const std::vector<uint32_t>& ids = squads[0]->GetMemberIDs();
    return ids.empty() ? nullptr : g_World->GetEntityFromID(ids[0]);
}
}  // namespace

void LayoutDestinationFormation(const std::vector<const Squad*>& squads,
                                const DestinationFormation* pattern,
                                const Math::Vector3f& direction, const Math::Vector3f& destination,
                                std::vector<Math::Vector3f>& out)
{
    out.clear();
    if (pattern == nullptr || pattern->IsEmpty() || squads.empty())
    {
        return;
    }
    const Math::Vector3f forward = Normalised({direction.x, 0.0f, direction.z});
    // Forward (0, 0, 1) gives right (1, 0, 0). Both axes lie flat, so the height in direction has
    // no effect.
    const Math::Vector3f right = Normalised({forward.z, 0.0f, -forward.x});
    const Entity* member = FirstMember(squads);
    PathingParams params;
    const bool hasParams =
        member != nullptr && GroundDynamicsUtils::GetEntityPathingParams(member, params);
    const float scale = pattern->GetScale();
    for (const Math::Vector2f& offset : pattern->GetOffsetsBreadthFirst())
    {
        // Counts the spots kept, not the nodes visited, so a node dropped below lets the next one
        // take its place.
        if (out.size() >= squads.size())
        {
            break;
        }
        // With direction (1, 0, 0), right is (0, 0, -1): offset (1, 2) at scale 10 around x 100, z
        // 50 lands at x 120, z 40.
        Math::Vector2f spot{destination.x + scale * (offset.x * right.x + offset.y * forward.x),
                            destination.z + scale * (offset.x * right.z + offset.y * forward.z)};
        Math::Vector2f reachable;
        if (hasParams && GroundDynamicsUtils::FindNearestPassablePoint(
                             spot, spot, params.layer, params.size, member, reachable))
        {
            spot = reachable;
        }
        else
        {
            // Several squads can end up on this same point.
            spot = {destination.x, destination.z};
        }
        if (!GroundDynamicsUtils::IsPointInsideWorld2D(spot))
        {
            continue;
        }
        const float height = g_World != nullptr ? g_World->GetCollisionSystem().QueryTerrainHeight(
                                                      spot.x, spot.y, CollisionSystem::QT_All)
                                                : destination.y;
        out.push_back({spot.x, height, spot.y});
    }
}

Math::Vector3f GroupMoveDirection(const std::vector<const Squad*>& squads,
                                  const Math::Vector3f& destination, const Math::Vector3f* facing)
{
    Math::Vector3f direction{0.0f, 0.0f, 0.0f};
    // The facing target is a point, so the destination is subtracted to get a direction.
    if (facing != nullptr)
    {
        direction = {facing->x - destination.x, 0.0f, facing->z - destination.z};
    }
    else if (!squads.empty())
    {
        Math::Vector3f centre{0.0f, 0.0f, 0.0f};
        for (const Squad* squad : squads)
        {
            const Math::Vector3f at = GetSquadPosition(*squad);
            centre = {centre.x + at.x, 0.0f, centre.z + at.z};
        }
        const float n = static_cast<float>(squads.size());
        direction = {destination.x - centre.x / n, 0.0f, destination.z - centre.z / n};
    }
    return Normalised(direction);
}
