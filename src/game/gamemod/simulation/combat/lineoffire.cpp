/*
 * Decides whether shots can be taken and where they land. ClassifyShot runs one weapon through
 * target, range, line and arc tests; its line test is CheckLineOfFire, which gathers the ids a
 * shot may pass through and hands the segment to the grid walk in TestShotLine.
 * CheckLineOfFireFromPosition asks ClassifyShot about an entity's weapons until one can fire. Mind
 * the opposite meanings of true: CheckLineOfFire and TestShotLine return it for a blocked line,
 * the two functions that ask for a whole entity return it when a shot is possible. The world and
 * the installed map are globals read anew on each call.
 */
#include "game/gamemod/simulation/combat/lineoffire.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include "engine/base/smallvector.h"
#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/math/shapes.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/shotlinemap.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/controllers/simentity.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// The cast gives null both for a null entity and for one that is not a SimEntity, so neither
// counts as a blocker.
bool IsShotBlocker(const Entity* entity)
{
    const auto* sim = dynamic_cast<const SimEntity*>(entity);
    return sim != nullptr && sim->BlocksLineOfSight();
}

// The hold the squad sits in: its holdable extension's hold entity unless it is loading or
// unloading.
Entity* GetSquadHold(const Squad* squad)
{
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    // In these two states the squad counts as having no hold, so the hold's id is not put on the
    // ignore list and it can stop shots like other blockers.
    if (holdable == nullptr || holdable->GetHoldableState() == SquadHoldableExt::HS_Loading ||
        holdable->GetHoldableState() == SquadHoldableExt::HS_Unloading)
    {
        return nullptr;
    }
    return holdable->GetHoldEntity();
}

Squad* GetSquadOf(const Entity* entity)
{
    return entity != nullptr ? GetEntitySquad(*entity) : nullptr;
}

// The ids a shot line passes through; a handful, so they stay off the heap.
using IgnoredIDs = ast::smallvector<uint32_t, 16>;

// Skips null and ids already present, so callers can pass lookup results unchecked. The ids stay
// in order of arrival; CheckLineOfFire sorts them before use.
void AddUnique(IgnoredIDs& group, const Entity* entity)
{
    if (entity != nullptr && std::find(group.begin(), group.end(), entity->GetID()) == group.end())
    {
        group.push_back(entity->GetID());
    }
}

// The grid coordinate of a world coordinate: cells of one unit, the grid centred on the origin.
float GridCoordinate(float world, float half)
{
    // In a world 200 units wide (half 100), world x -100 becomes 0, 0 becomes 100 and 37.5 becomes
    // 137.5, which is in column 137.
    return world + half;
}

// Floor and not a bare cast, which rounds towards zero: -0.5 has to give cell -1, outside the
// grid, and not cell 0.
int32_t CellOf(float coordinate)
{
    return static_cast<int32_t>(std::floor(coordinate));
}
}  // namespace

// The bounds are tested here because IsCellBlocked expects a cell inside the grid. The ignore list
// is empty, so no entity is left out of the answer.
Entity* FindCellObjectFlagged(int32_t column, int32_t row)
{
    const ShotLineMap* map = ShotLineMap::Instance();
    if (map == nullptr || g_World == nullptr || column < 0 || row < 0 ||
        column >= map->GetColumns() || row >= map->GetRows())
    {
        return nullptr;
    }
    uint32_t blocker = 0;
    // A blocked cell with blocker 0 is closed by itself, so there is no entity to return.
    if (!map->IsCellBlocked(column, row, {}, blocker) || blocker == 0)
    {
        return nullptr;
    }
    return g_World->GetEntityFromID(blocker);
}

// Steps from cell to cell by comparing how far along the segment the next column edge and the next
// row edge lie, as fractions from 0 at `to` to 1 at `from`. The nearer edge is crossed first.
// `blocker` is cleared before the early returns, so it is 0 whenever the result is false.
bool TestShotLine(const ShotLineMap* map, const Math::Vector2f& from, const Math::Vector2f& to,
                  std::span<const uint32_t> ignored, uint32_t* blocker)
{
    if (blocker != nullptr)
    {
        *blocker = 0;
    }
    if (map == nullptr || g_World == nullptr || !GroundDynamicsUtils::IsPointInsideWorld2D(from) ||
        !GroundDynamicsUtils::IsPointInsideWorld2D(to))
    {
        return false;
    }
    const float halfWidth = g_World->GetPlayableWidth() * 0.5f;
    const float halfLength = g_World->GetPlayableLength() * 0.5f;
    // Walk from the aim point back to the shooter.
    const float x0 = GridCoordinate(to.x, halfWidth);
    const float z0 = GridCoordinate(to.y, halfLength);
    const float x1 = GridCoordinate(from.x, halfWidth);
    const float z1 = GridCoordinate(from.y, halfLength);
    int32_t column = CellOf(x0);
    int32_t row = CellOf(z0);
    const int32_t endColumn = CellOf(x1);
    const int32_t endRow = CellOf(z1);
    const float dx = x1 - x0;
    const float dz = z1 - z0;
    // An axis without movement gets step -1, but its start and end cells are equal, so that step
    // is not taken.
    const int32_t stepX = dx > 0.0f ? 1 : -1;
    const int32_t stepZ = dz > 0.0f ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    // The fraction of the segment that one whole cell takes on this axis: 0.5 for dx = 2. Infinity
    // stands in for a division by zero on an axis that does not move.
    const float deltaX = dx != 0.0f ? std::fabs(1.0f / dx) : inf;
    const float deltaZ = dz != 0.0f ? std::fabs(1.0f / dz) : inf;
    // The fraction at which the first column edge is met. Going up, that is the cell's far edge;
    // going down, its near edge. From x0 = 0.5 with dx = 2 it is (1 - 0.5) * 0.5 = 0.25.
    float nextX = dx > 0.0f   ? (static_cast<float>(column + 1) - x0) * deltaX
                  : dx < 0.0f ? (x0 - static_cast<float>(column)) * deltaX
                              : inf;
    float nextZ = dz > 0.0f   ? (static_cast<float>(row + 1) - z0) * deltaZ
                  : dz < 0.0f ? (z0 - static_cast<float>(row)) * deltaZ
                              : inf;
    // Every step crosses one cell edge, so the walk takes exactly this many steps; an axis that
    // has reached the shooter's cell never steps again.
    int32_t steps = std::abs(endColumn - column) + std::abs(endRow - row);
    const int32_t columns = map->GetColumns();
    const int32_t rows = map->GetRows();
    // Example in grid coordinates: from (0.5, 0.5) to (2.5, 1.5), nextX is 0.25, nextZ 0.5 and
    // steps 3. The walk visits (0,0), crosses a column edge to (1,0), a row edge to (1,1), and
    // with the row done goes on to (2,1), where steps is 0 and the line is clear.
    for (;;)
    {
        // Cells beyond the map count as open. The coordinates come from the playable size and the
        // limits from the map, so the two need not agree at the border: x = 100 in a world 200
        // wide gives column 200, one past the last of 200 columns.
        if (column >= 0 && row >= 0 && column < columns && row < rows)
        {
            uint32_t found = 0;
            if (map->IsCellBlocked(column, row, ignored, found))
            {
                if (blocker != nullptr)
                {
                    *blocker = found;
                }
                return true;
            }
        }
        // Tested after the cell, so the end cell is examined too: n steps visit n + 1 cells.
        if (steps-- <= 0)
        {
            return false;
        }
        // The done flags outrank the comparison, so rounding in nextX and nextZ can swap two
        // crossings but cannot carry the walk past the end cell. On a tie the row steps first, so
        // a line through a cell corner also visits one cell beside it.
        const bool columnDone = column == endColumn;
        const bool rowDone = row == endRow;
        if (!columnDone && (rowDone || nextX < nextZ))
        {
            column += stepX;
            nextX += deltaX;
        }
        else
        {
            row += stepZ;
            nextZ += deltaZ;
        }
    }
}

// Settles the targets that need no walk, collects the ids that must not block, picks the aim point
// and leaves the rest to TestShotLine. `blocker` is set to null first, so each early return leaves
// it null.
bool CheckLineOfFire(const Entity* shooter, const Math::Vector3f& from, const Target& target,
                     Entity** blocker)
{
    if (blocker != nullptr)
    {
        *blocker = nullptr;
    }
    if (shooter == nullptr)
    {
        return false;
    }
    const Squad* shooterSquad = GetSquadOf(shooter);
    // The targets that are always blocked or always clear.
    switch (target.GetKind())
    {
        case Target::TK_Position:
            break;
        case Target::TK_Entity:
        {
            const Entity* entity = target.GetEntity();
            if (entity == nullptr)
            {
                return false;
            }
            // True means blocked, so a shooter cannot fire at itself; the squad case below does
            // the same for its own squad.
            if (entity == shooter)
            {
                return true;
            }
            break;
        }
        case Target::TK_Squad:
        {
            const Squad* squad = target.GetSquad();
            // The null test has to precede the comparison with shooterSquad, which is null for a
            // shooter without a squad.
            if (squad == nullptr || squad->GetMemberCount() == 0)
            {
                return false;  // nothing to aim at
            }
            if (squad == shooterSquad)
            {
                return true;
            }
            break;
        }
        default:
            return false;
    }
    const ShotLineMap* map = ShotLineMap::Instance();
    if (map == nullptr)
    {
        return false;  // no can-shoot map: every line is clear
    }
    IgnoredIDs ignored;
    // The walk ends in the shooter's own cell, so a shooter that blocks shots would otherwise
    // block its own line.
    if (IsShotBlocker(shooter))
    {
        ignored.push_back(shooter->GetID());
    }
    if (const Entity* hold = GetSquadHold(shooterSquad); hold != nullptr && IsShotBlocker(hold))
    {
        ignored.push_back(hold->GetID());
    }
    Math::Vector3f aim;
    if (target.GetKind() == Target::TK_Position)
    {
        aim = target.GetPosition();
        if (g_World != nullptr)
        {
            // `hits` refers into scratchHits, so it must not be used after this block.
            CollisionSystem::ScratchHits scratchHits;
            std::vector<CollisionSystem::Hit>& hits = *scratchHits;
            // Aiming at the ground beside or under a blocker still works, because what the circle
            // of radius 1 around the aim point finds is put on the ignore list. Without a world
            // this is skipped.
            g_World->GetCollisionSystem().QueryEntities(
                Math::Circlef{{aim.x, aim.z}, 1.0f}, ModGatherCollisionAttributes::CA_BlocksSight,
                hits, nullptr);
            for (const CollisionSystem::Hit& hit : hits)
            {
                AddUnique(ignored, hit.entity);
            }
        }
    }
    else if (target.GetKind() == Target::TK_Entity)
    {
        // Not null here: the first switch has already returned for a null entity, as it has for a
        // null or empty squad.
        const Entity* entity = target.GetEntity();
        AddUnique(ignored, entity);
        AddUnique(ignored, GetSquadHold(GetSquadOf(entity)));
        aim = entity->GetPosition();
    }
    else
    {
        const Squad* squad = target.GetSquad();
        // The call serves to collect ids: the callback reports no match for a member and the
        // result is dropped.
        AnySquadMember(squad, false,
                       [&ignored](const Entity* member)
                       {
                           AddUnique(ignored, member);
                           return false;
                       });
        AddUnique(ignored, GetSquadHold(squad));
        aim = target.GetPosition();
    }
    // TestShotLine calls a line clear when an end is outside the world, so the aim point is pulled
    // inside to have the line walked. `from` is left as it is.
    GroundDynamicsUtils::ClampPositionInsideWorld(aim);
    // IsCellBlocked needs ascending ids, and unique drops only neighbouring duplicates, so the
    // sort comes first: 9, 4, 9 becomes 4, 9, 9 and then 4, 9.
    std::sort(ignored.begin(), ignored.end());
    ignored.erase(std::unique(ignored.begin(), ignored.end()), ignored.end());
    uint32_t blockerID = 0;
    const bool blocked = TestShotLine(map, {from.x, from.z}, {aim.x, aim.z},
                                      std::span<const uint32_t>(ignored.data(), ignored.size()),
                                      blocker != nullptr ? &blockerID : nullptr);
    // A cell that blocks by itself has id 0 and leaves `blocker` null although the result is true.
    // Callers must go by the return value and not by a null blocker.
    if (blocker != nullptr && blockerID != 0 && g_World != nullptr)
    {
        *blocker = g_World->GetEntityFromID(blockerID);
    }
    return blocked;
}

Entity* GetTargetAimEntity(const Target& target)
{
    if (target.GetKind() == Target::TK_Entity)
    {
        return target.GetEntity();
    }
    if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr && g_World != nullptr)
    {
        // The first id in the member list decides, whichever member is nearest.
        const std::vector<uint32_t>& members = target.GetSquad()->GetMemberIDs();
        return members.empty() ? nullptr : g_World->GetEntityFromID(members.front());
    }
    return nullptr;
}

// A squad target is narrowed to its first member before the weapons are asked. The early returns
// give true because there is nothing to test, whereas an entity with a combat extension but
// without weapons ends at the final false.
bool CheckLineOfFireFromPosition(const Target& target, const Entity* entity,
                                 const Math::Vector3f& position)
{
    Target shotTarget;
    if (target.GetKind() == Target::TK_Position)
    {
        shotTarget.SetPosition(target.GetPosition());
    }
    else
    {
        const Entity* aim = GetTargetAimEntity(target);
        if (aim == nullptr)
        {
            return true;
        }
        shotTarget.SetEntity(*aim);
    }
    const CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    if (combat == nullptr)
    {
        return true;
    }
    // Every weapon of every hardpoint, in order, at its own target or the shot's.
    for (size_t at = 0; at < combat->GetHardpointCount(); ++at)
    {
        for (const std::unique_ptr<Weapon>& weapon : combat->GetHardpointAt(at)->GetWeapons())
        {
            // A weapon with a target of its own may fire at that one even when the given target is
            // out of its reach, so either success is enough.
            const Target& own = weapon->GetTarget();
            if (own.GetKind() != Target::TK_None && own.GetKind() != Target::TK_Invalid &&
                ClassifyShot(*weapon, position, own, false, false) == WeaponRecord::AT_CanAttack)
            {
                return true;
            }
            if (ClassifyShot(*weapon, position, shotTarget, false, false) ==
                WeaponRecord::AT_CanAttack)
            {
                return true;
            }
        }
    }
    return false;
}

bool CheckLineOfFireFromEntity(const Entity* entity, const Target& target)
{
    if (entity == nullptr)
    {
        return true;  // as from a position: nothing to test
    }
    return CheckLineOfFireFromPosition(target, entity, entity->GetPosition());
}

// The first failing test names the result, so a target both out of range and behind a wall is
// reported as out of range. The grid walk is reached only by targets within range.
int32_t ClassifyShot(const Weapon& weapon, const Math::Vector3f& position, const Target& target,
                     bool skipValidation, bool /*skipVisibility*/)
{
    const Entity& holder = weapon.GetController().GetEntity();
    switch (target.GetKind())
    {
        case Target::TK_Position:
            if (!weapon.CanAttackGround())
            {
                return WeaponRecord::AT_InvalidTarget;
            }
            break;
        case Target::TK_Entity:
            // skipValidation drops the attack rules but not the null test, since the position is
            // read from the target further down. Squad targets are tested for being alive and
            // spawned in either case.
            if (target.GetEntity() == nullptr ||
                (!skipValidation &&
                 !IsValidAttackTarget(target.GetEntity(), &holder, true, false, false)))
            {
                return WeaponRecord::AT_InvalidTarget;
            }
            break;
        case Target::TK_Squad:
            if (target.GetSquad() == nullptr || !IsTargetAliveAndSpawned(target))
            {
                return WeaponRecord::AT_InvalidTarget;
            }
            break;
        default:
            return WeaponRecord::AT_InvalidTarget;
    }
    const Math::Vector3f aim = target.GetPosition();
    const float dx = aim.x - position.x;
    const float dz = aim.z - position.z;
    const float range = weapon.GetMaxRange();
    // Compares squares to avoid a root, and the limit itself is in range: with dx = 6, dz = 8 and
    // range 10, 100 > 100 is false.
    if (dx * dx + dz * dz > range * range)
    {
        return WeaponRecord::AT_OutOfRange;
    }
    // A weapon whose blueprint sets "ignore_los" fires over whatever stands in the way.
    const WeaponBag* bag = weapon.GetWeaponBag();
    // True from CheckLineOfFire means blocked. A weapon without a bag gets the line test like one
    // whose flag is off.
    if ((bag == nullptr || !bag->ignoreLOS) && CheckLineOfFire(&holder, position, target, nullptr))
    {
        return WeaponRecord::AT_NoLineOfFire;
    }
    if (!weapon.IsPositionInArc(aim))
    {
        return WeaponRecord::AT_OutsideArc;
    }
    return WeaponRecord::AT_CanAttack;
}

// Assumes a heading of unit length lying in the ground plane; only then are the three axes
// perpendicular unit vectors. Heading (0, 0, 1) gives (1, 0, 0) as the first axis.
Math::OBBf GetEntityBox(const Entity& entity)
{
    Math::OBBf box;
    box.centre = entity.GetPosition();
    const Math::Vector3f& heading = entity.GetHeading();
    box.axes[2] = heading;
    box.axes[1] = {0.0f, 1.0f, 0.0f};
    box.axes[0] = {heading.z, 0.0f, -heading.x};
    box.extents[0] = entity.GetSize().x;
    box.extents[1] = entity.GetSize().y;
    box.extents[2] = entity.GetSize().z;
    return box;
}

// The ray starts at the aim point inside the target and runs out towards the shooter, so the side
// facing the shooter is the one it meets.
bool GetWeaponHitPosition(const Entity& target, const Entity& shooter, Math::Vector3f& position)
{
    const Math::Vector3f from = shooter.GetPosition();
    const Math::OBBf box = GetEntityBox(target);
    Math::Vector3f aim = box.centre;
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    const float factor = combat != nullptr ? combat->inaccuracyFactor : 0.0f;
    // With a factor near zero no random numbers are drawn and the aim stays at the centre.
    if (factor > 1e-6f && g_World != nullptr)
    {
        static constexpr FourLetterID kIds[3] = {
            FourLetterID(0x57555078u), FourLetterID(0x57555079u), FourLetterID(0x5755507Au)};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float e = box.extents[axis];
            // The factor scales the spread: half extent 2 and factor 0.5 move the aim by at most 1
            // along that axis. Factors up to 1 keep it within the box.
            const float offset = g_World->GetRandRange(-e, e, kIds[axis]) * factor;
            aim = aim + box.axes[axis] * offset;
        }
    }
    Math::Vector3f direction = from - aim;
    // With the shooter practically at the aim point the difference has no usable direction to
    // normalize, so its heading takes over.
    if (Math::LengthSq(direction) < 1e-6f)
    {
        direction = shooter.GetHeading();
    }
    direction = Math::Normalized(direction);
    Math::OBBf hitBox = box;
    if (hitBox.IntersectRay(Math::Rayf{aim, direction}, position))
    {
        return true;
    }
    position = target.GetPosition();
    return false;
}

// The bag's presence is tested first because the defaults alone would make any entity look like a
// hit object. Both outputs stay untouched on false. A bag without the two values gives chance 1
// and no passing through.
bool GetHitObjectData(const Entity& entity, float& hitChance, bool& passThrough)
{
    const BlueprintAccess& blueprints = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    if (blueprint == nullptr || !blueprints.HasBag(blueprint, "hit_object_ext"))
    {
        return false;
    }
    hitChance = blueprints.GetValue(blueprint, "hit_object_ext", "hit_percentage", 1.0f);
    passThrough = blueprints.GetValue(blueprint, "hit_object_ext", "pass_through", 0.0f) != 0.0f;
    return true;
}
