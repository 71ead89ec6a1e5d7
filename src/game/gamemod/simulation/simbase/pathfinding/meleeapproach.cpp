/*
 * Finds where an attacker should stand to fight a melee target and whether it can walk straight
 * there. The radii come first, then the circles of other fighters near the target, and the direct
 * approach tests its end point and line against both. A negative target radius means the target
 * has no melee radius, and the end point is then taken around its footprint box instead of on a
 * circle. For a path that already exists, only the last point is moved to the same circle or box
 * outline.
 */
#include "game/gamemod/simulation/simbase/pathfinding/meleeapproach.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/queries/meleerecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
constexpr float kNearZeroSq = 0.000001f;
constexpr float kDiagonal = 0.70710677f;
constexpr float kGatherMargin = 7.0f;
constexpr uint32_t kIgnoreOccupantsFlag = 2;

float RadiusOrSmall(const Entity& entity)
{
    const MeleeReachParty party = GetMeleeReachParty(entity);
    return party.hasMelee ? party.meleeRadius : MeleeExtInfo::kSmallBaseSize;
}

Math::Vector2f Normalised(const Math::Vector2f& v)
{
    const float lengthSq = v.x * v.x + v.y * v.y;
    // Written as a negated test so that a NaN length also yields the zero vector instead of being
    // divided by.
    if (!(lengthSq > 0.0f))
    {
        return {0.0f, 0.0f};
    }
    const float length = std::sqrt(lengthSq);
    return {v.x / length, v.y / length};
}

float SignOf(float v)
{
    // Zero counts as positive, so a point on a box axis still gets a definite side.
    return v < 0.0f ? -1.0f : 1.0f;
}

void Merge(std::vector<uint32_t>& into, const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids)
    {
        // The linear search keeps ids unique and in first-seen order, which is also the order of
        // the obstacles.
        if (std::find(into.begin(), into.end(), id) == into.end())
        {
            into.push_back(id);
        }
    }
}

void Remove(std::vector<uint32_t>& from, uint32_t id)
{
    from.erase(std::remove(from.begin(), from.end(), id), from.end());
}

const SquadScanRecord* SquadScanOf(const Entity& entity)
{
    // A non-null result implies that the entity has a squad; GatherMeleeObstacles relies on this
    // when it reads the target squad's members.
    const Squad* squad = GetEntitySquad(entity);
    return squad != nullptr ? SquadScanRecord::Of(*squad) : nullptr;
}
}  // namespace

bool IsCurrentMeleeTarget(const Target& target, const Entity& entity)
{
    // Ids are compared only for entity targets, so another kind of target with an equal number
    // cannot match.
    if (target.GetKind() != Target::TK_Entity)
    {
        return false;
    }
    const MeleeRecord* melee = MeleeRecord::Of(entity);
    const Entity* fought = melee != nullptr ? melee->GetMeleeTarget() : nullptr;
    return fought != nullptr && fought->GetID() == target.GetObjectID();
}

MeleeRadii GetMeleeRadii(const Entity& attacker, const Entity& target)
{
    MeleeRadii radii;
    const MeleeReachParty a = GetMeleeReachRadius(attacker);
    const MeleeReachParty b = GetMeleeReachRadius(target);
    radii.attacker = a.hasMelee ? a.meleeRadius : MeleeExtInfo::kSmallBaseSize;
    // The -1 makes TryDirectApproach use the footprint box. The approach distance then leaves out
    // the target, as it is measured from the box's edge and not from a centre: radii 2 and 3 give
    // 5, but an attacker of 2 against a target without melee gives 2.
    radii.target = b.hasMelee ? b.meleeRadius : -1.0f;
    radii.approach = b.hasMelee ? radii.attacker + radii.target : radii.attacker;
    return radii;
}

Math::Vector2f GetMeleePosition(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const GroundDynamics* ground =
        controller != nullptr ? GroundDynamics::Of(*controller) : nullptr;
    // Without a controller or ground dynamics, the current position is used.
    return ground != nullptr ? ground->GetPathEndOrPosition() : entity.GetPosition2D();
}

MeleeFighterLists::MeleeFighterLists()
{
    // Clearing the lists keeps this capacity, so an object passed to repeated calls reuses its
    // storage.
    fought.reserve(kReservedIds);
    nearby.reserve(kReservedIds);
}

void GatherMeleeObstacles(const Entity& attacker, const Entity& target, float attackerRadius,
                          float targetRadius, MeleeFighterLists& lists,
                          std::vector<Math::Circlef>& obstacles)
{
    // Cleared before the early return, so a freely moving target leaves an empty list and not the
    // obstacles of an earlier call.
    obstacles.clear();
    if (IsTargetMovingFreely(target, attacker) || g_World == nullptr)
    {
        return;
    }
    // Measured between centres. Attacker radius 1 and target radius 2 give 2 + 2 + 7 = 11; a
    // target radius of -1 counts as 0 and gives 9.
    const float reach = 2.0f * attackerRadius + std::max(targetRadius, 0.0f) + kGatherMargin;
    const Math::Vector2f centre = target.GetPosition2D();
    std::vector<uint32_t>& first = lists.fought;
    std::vector<uint32_t>& second = lists.nearby;
    first.clear();
    second.clear();
    if (const MeleeRecord* melee = MeleeRecord::Of(target))
    {
        first.assign(melee->GetMeleeAttackers().begin(), melee->GetMeleeAttackers().end());
    }
    const Squad* targetSquad = GetEntitySquad(target);
    // The scan's two groups: its close enemies, then its close allies.
    if (const SquadScanRecord* scan = SquadScanOf(target))
    {
        Merge(second, scan->GetCloseEnemies().GetIDs());
        Merge(second, scan->GetCloseAllies().GetIDs());
        Merge(second, targetSquad->GetMemberIDs());
    }
    else if (const SquadScanRecord* own = SquadScanOf(attacker))
    {
        // When the target has no squad scan, the attacker's own scan stands in for it.
        Merge(second, own->GetCloseEnemies().GetIDs());
        Merge(second, own->GetCloseAllies().GetIDs());
    }
    Remove(second, target.GetID());
    if (const Squad* attackerSquad = GetEntitySquad(attacker))
    {
        Merge(second, attackerSquad->GetMemberIDs());
    }
    for (uint32_t id : first)
    {
        // Whoever already attacks the target stays only in the first list, so no fighter becomes
        // an obstacle twice.
        Remove(second, id);
    }
    for (const std::vector<uint32_t>* group : {&first, &second})
    {
        for (uint32_t id : *group)
        {
            const Entity* candidate = g_World->GetEntityFromID(id);
            // An id may no longer resolve to an entity. The attacker can come in through its own
            // squad's members, so it has to be left out here.
            if (candidate == nullptr || candidate == &target || candidate == &attacker ||
                candidate->GetController() == nullptr)
            {
                continue;
            }
            const Math::Vector2f at = GetMeleePosition(*candidate);
            const float dx = at.x - centre.x;
            const float dz = at.y - centre.y;
            const float radius = RadiusOrSmall(*candidate);
            // Fighters smaller than the attacker are no obstacle: for an attacker of radius 1.5,
            // one of radius 1 is ignored and one of 1.5 is kept.
            if (dx * dx + dz * dz <= reach * reach && radius >= attackerRadius)
            {
                obstacles.push_back(Math::Circlef{at, radius});
            }
        }
    }
}

bool ApproachPointOnCircle(const Math::Vector2f& targetPosition,
                           const Math::Vector2f& attackerPosition, float attackerRadius,
                           float targetRadius, Math::Vector2f& point, Math::Vector2f& direction)
{
    const Math::Vector2f d{attackerPosition.x - targetPosition.x,
                           attackerPosition.y - targetPosition.y};
    const float lengthSq = d.x * d.x + d.y * d.y;
    const float ring = attackerRadius + targetRadius;
    // Fails when the centres almost coincide, which would leave no direction, or when the attacker
    // is already inside the ring. Exactly on the ring is accepted. The outputs are not touched on
    // failure.
    if (lengthSq <= kNearZeroSq || ring > std::sqrt(lengthSq))
    {
        return false;
    }
    // For an attacker 10 away along x and radii 2 and 3, the scale is 0.5: the point lies 5 from
    // the target and the direction is (-1, 0).
    const float scale = ring / std::sqrt(lengthSq);
    point = {targetPosition.x + d.x * scale, targetPosition.y + d.y * scale};
    direction = Normalised({-d.x, -d.y});
    return true;
}

void ApproachPointOnBox(float radius, const Math::Vector2f& attackerPosition,
                        const Math::OBB2f& box, Math::Vector2f& point, Math::Vector2f& direction)
{
    const Math::Vector2f rel{attackerPosition.x - box.centre.x, attackerPosition.y - box.centre.y};
    // The offset is projected onto the box's axes, so that the cases below can work as if the box
    // were axis-aligned and centred at the origin.
    const float t = rel.x * box.axes[0].x + rel.y * box.axes[0].y;
    const float r = rel.x * box.axes[1].x + rel.y * box.axes[1].y;
    const float ex = box.extents[0];
    const float ey = box.extents[1];
    Math::Vector2f local;
    if (std::fabs(t) <= ex)
    {
        // Beside a face, the coordinate along it is kept: with extents 4 and 2 and radius 1, (1,
        // -9) becomes (1, -3). An attacker inside the box takes this case too and is pushed out
        // along the second axis.
        local = {t, SignOf(r) * (ey + radius)};
    }
    else if (std::fabs(r) <= ey)
    {
        local = {SignOf(t) * (ex + radius), r};
    }
    else
    {
        // Past a corner, the point lies on an arc around that corner. With extents 4 and 2 and
        // radius 1, (7, 6) is 3 and 4 beyond it, so away is (0.6, 0.8) and the point is (4.6,
        // 2.8).
        const float ct = std::fabs(t) - ex;
        const float cr = std::fabs(r) - ey;
        const float c = cr * cr + ct * ct;
        // Used when the attacker is practically on the corner and the offset is too short to
        // normalise.
        Math::Vector2f away{kDiagonal, kDiagonal};
        if (c > kNearZeroSq)
        {
            const float length = std::sqrt(c);
            away = {ct / length, cr / length};
        }
        local = {SignOf(t) * (ex + radius * away.x), SignOf(r) * (ey + radius * away.y)};
    }
    point = {box.centre.x + local.x * box.axes[0].x + local.y * box.axes[1].x,
             box.centre.y + local.x * box.axes[0].y + local.y * box.axes[1].y};
    // Faces the centre of the box, not the nearest face.
    direction = Normalised({box.centre.x - point.x, box.centre.y - point.y});
}

bool TryDirectApproach(const Entity& target, SimPath& path, const Entity& attacker,
                       const PathingParams& params, const Math::Vector2f& attackerPosition,
                       const Math::Vector2f& startDirection, float attackerRadius,
                       float targetRadius, const std::vector<Math::Circlef>& obstacles)
{
    const Math::Vector2f targetPosition = target.GetPosition2D();
    const bool circle = targetRadius >= 0.0f;
    Math::Vector2f point;
    Math::Vector2f direction;
    if (circle)
    {
        if (!ApproachPointOnCircle(targetPosition, attackerPosition, attackerRadius, targetRadius,
                                   point, direction))
        {
            return false;
        }
    }
    else
    {
        ApproachPointOnBox(attackerRadius, attackerPosition, GetEntityFootprintBox(target), point,
                           direction);
    }
    for (const Math::Circlef& obstacle : obstacles)
    {
        const float dx = point.x - obstacle.centre.x;
        const float dz = point.y - obstacle.centre.y;
        const float clear = obstacle.radius + attackerRadius;
        // Touching counts as blocked: the gap between the centres has to exceed the sum of the
        // radii.
        if (clear * clear >= dx * dx + dz * dz)
        {
            return false;
        }
    }
    // The walk to the point must be open. A circle target also needs an open line from the point
    // to its centre, tested with kIgnoreOccupantsFlag; a box target skips that second line.
    if (!GroundDynamicsUtils::TestLineAllCells(point, attackerPosition, params, 0, &attacker,
                                               nullptr) ||
        (circle && !GroundDynamicsUtils::TestLineAllCells(
                       targetPosition, point, params, kIgnoreOccupantsFlag, &attacker, nullptr)))
    {
        return false;
    }
    // The path is replaced only once every test has passed, so a false result leaves the caller's
    // path as it was.
    path.Clear();
    path.Append(SimPathPoint{attackerPosition, startDirection,
                             SimPath::kStopPoint | SimPath::kLegEnd, 0.0f, 0});
    path.Append(SimPathPoint{point, direction, SimPath::kStopPoint, 0.0f, 0});
    return true;
}

void SnapPathEndToTarget(const Math::OBB2f& targetBox, SimPath& path, float approachRadius,
                         bool useBox, const Math::Vector2f& targetPosition)
{
    if (path.IsEmpty())
    {
        return;
    }
    SimPathPoint& last = path.Back();
    if (useBox)
    {
        // The path's end is both the input position and the output point. This works because
        // ApproachPointOnBox takes its offset from the position before it writes the point.
        ApproachPointOnBox(approachRadius, last.position, targetBox, last.position, last.direction);
        return;
    }
    const Math::Vector2f out =
        Normalised({last.position.x - targetPosition.x, last.position.y - targetPosition.y});
    // Here the radius counts from the target's centre, so it has to include the target's own
    // radius, as MeleeRadii::approach does for a target with melee.
    last.position = {targetPosition.x + out.x * approachRadius,
                     targetPosition.y + out.y * approachRadius};
    if (path.GetSize() < 2)
    {
        return;
    }
    const SimPathPoint& before = path[path.GetSize() - 2];
    const Math::Vector2f step{last.position.x - before.position.x,
                              last.position.y - before.position.y};
    // Moving the end changes the last step, so its direction is taken again from the point before.
    // A step too short to normalise, like a path of one point, keeps the old direction.
    if (step.x * step.x + step.y * step.y > kNearZeroSq)
    {
        last.direction = Normalised(step);
    }
}
