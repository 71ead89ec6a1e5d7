/*
 * Works on the ground plane, with world x and z as the x and y of 2D vectors, to find a spot
 * outside a circle around the owner for each target entity. Load puts the radii in order,
 * CheckTarget makes sure there is an owner to measure from, and Execute draws a radius and asks
 * EvacuationPoint whether and where to send the entity. The orders go out through RightOfWay, and
 * no running action is left behind.
 */
#include "game/gamemod/simulation/actions/evacuatefromaction.h"

#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/rightofway.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"

namespace
{
constexpr FourLetterID kEvacuateDraw("EVAC");
constexpr int32_t kDefaultPriority = 5;

int32_t EvacuationPriority()
{
    // The tuned priority is read at each call; the constant serves only when no tuning is
    // available.
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    return tuning != nullptr ? tuning->evacuateActionRightOfWayPriority : kDefaultPriority;
}

// The centre of the path cell the point lies in.
Math::Vector3f SnapToPathGrid(const Math::Vector3f& point)
{
    // Cells are one unit wide and counted from the edge of the play area, not from the origin.
    // With a width of 100, x = 3.2 gives floor(53.2) - 50 + 0.5 = 3.5; with 101 it gives
    // floor(53.7) - 50.5 + 0.5 = 3. Without a world both halves are 0 and the cells start at whole
    // coordinates.
    const float halfWidth =
        g_World != nullptr ? g_World->GetCollisionSystem().GetPlayAreaWidth() * 0.5f : 0.0f;
    const float halfLength =
        g_World != nullptr ? g_World->GetCollisionSystem().GetPlayAreaLength() * 0.5f : 0.0f;
    const float x = std::floor(point.x + halfWidth) - halfWidth + 0.5f;
    const float z = std::floor(point.z + halfLength) - halfLength + 0.5f;
    return {x, 0.0f, z};
}

}  // namespace

bool EvacuateFromAction::Load(AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "min_radius", 0.0f, minRadius);
    prop::GetFloatWithDefault(attributes, "max_radius", 1.0f, maxRadius);
    // The default maximum is 1, so a table with only min_radius = 4 also comes here and ends with
    // both radii at 4. Loading still succeeds.
    if (minRadius > maxRadius)
    {
        dbContent::LogMessage(1, 2, attributes.GetRelativeName().c_str(), "%s", kInvalidRadii);
        maxRadius = minRadius;
    }
    return true;
}

bool EvacuateFromAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    if (minRadius == 0.0f && maxRadius == 0.0f)
    {
        return false;
    }
    const Target::Kind kind = target.GetKind();
    return (kind == Target::TK_Entity || kind == Target::TK_Squad) && owner.GetEntity() != nullptr;
}

bool EvacuateFromAction::EvacuationPoint(const Math::Vector2f& centre,
                                         const Math::Vector2f& position, float radius,
                                         float extentA, float extentB, Math::Vector3f& out)
{
    const float dx = position.x - centre.x;
    const float dz = position.y - centre.y;
    const float squared = dx * dx + dz * dz;
    // Comparing squares avoids a root for entities that are too far away; one standing exactly on
    // the radius counts as inside.
    if (squared > radius * radius)
    {
        return false;
    }
    // The direction stays +z below a distance of about 0.001 (1e-6 squared), which keeps the
    // division from running on a length near zero.
    float nx = 0.0f;
    float nz = 1.0f;
    if (squared >= 1e-6f)
    {
        const float length = std::sqrt(squared);
        nx = dx / length;
        nz = dz / length;
    }
    // Adding the half diagonal clears the whole footprint, whichever way the entity faces. With
    // radius 5 and half extents 3 and 4 the reach is 10, so an entity at (3, 4) from a centre at
    // the origin is sent to (6, 8) before snapping.
    const float reach = radius + std::sqrt(extentA * extentA + extentB * extentB);
    out = SnapToPathGrid({centre.x + nx * reach, 0.0f, centre.y + nz * reach});
    return true;
}

std::unique_ptr<Action> EvacuateFromAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    const Entity* from = owner.GetEntity();
    if (!CheckTarget(owner, target) || from == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    const Math::Vector2f centre{from->GetPosition().x, from->GetPosition().z};
    const int32_t priority = EvacuationPriority();
    for (Entity* entity : GetTargetEntities(target))
    {
        // Each entity gets its own draw, made before its distance is known, so two members equally
        // far from the owner can be treated differently.
        const float radius = g_World->GetRandRange(minRadius, maxRadius, kEvacuateDraw);
        const Math::Vector3f& at = entity->GetPosition();
        Math::Vector3f point;
        if (EvacuationPoint(centre, {at.x, at.z}, radius, entity->GetSize().x, entity->GetSize().z,
                            point))
        {
            RightOfWay::IssueMoveAside(point, *entity, priority, nullptr);
        }
    }
    return nullptr;
}
