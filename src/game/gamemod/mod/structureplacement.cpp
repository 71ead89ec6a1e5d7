/*
 * Decides whether a blueprint may be built at a spot and plans rows and fields of copies.
 * CheckBlueprintPlacement sends a blueprint with automatic placement to AutoPlacement, which tries
 * spots around the given one, and others to CheckPlacementAt; both end in CheckBlueprintSpot,
 * where terrain, buildings, entities and spacing are tested. The transform is input and output:
 * the checks snap it to the terrain or grid, so callers must read the position again afterwards.
 * PlanLinePlacement and PlanAreaPlacement lay copies from the second point toward the first, run
 * the same checks on them and collect the failed ones too, marked as such.
 */
#include "game/gamemod/mod/structureplacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/math/basis.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/random.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/simulation/dynamics/buildingfootprint.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/simbase/pathfinding/canbuildfunctor.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

namespace
{
// Shared by the height and the normal query, so both read the same terrain.
constexpr uint32_t kTerrainFlags = 3;
// How far AutoPlacement moves along an axis; its diagonal moves shift both axes and so reach about
// 11.3.
constexpr float kAutoOffset = 8.0f;
constexpr float kTwoPi = 6.2831855f;
// How far from a copy the point lies that it is turned toward when its heading is random.
constexpr float kFacingDistance = 10.0f;
// A layout of more copies than that is refused whole (a fence across the largest map at the
// smallest spacing stays below it).
constexpr size_t kMaxLayoutCopies = 4096;

// Null for a group that is not an entity blueprint. CheckBlueprintSpot then starts from a half
// extent of 0, while the two planners refuse the layout.
const EntityExtInfo* BoxOf(const PropertyBagGroup& group)
{
    return group.GetType() == BGT_Entity ? Query<EntityExtInfo>(group) : nullptr;
}

float TerrainHeight(float x, float z, float fallback)
{
    return g_World != nullptr
               ? g_World->GetCollisionSystem().QueryTerrainHeight(x, z, kTerrainFlags)
               : fallback;
}

// Straight up without a world. The height is there because the query fills it in as well; it is
// dropped.
Math::Vector3f TerrainNormal(float x, float z)
{
    float height = 0.0f;
    Math::Vector3f normal{0.0f, 1.0f, 0.0f};
    if (g_World != nullptr)
    {
        g_World->GetCollisionSystem().QueryTerrainHeightNormal(x, z, kTerrainFlags, height, normal);
    }
    return normal;
}

// A null player sees nothing, so a visibility check without a player fails.
bool IsVisibleInFow(const ModPlayer* player, const Math::Vector3f& position)
{
    return player != nullptr && player->GetFOW().IsPositionVisible(position);
}

// The footprint over the pathfinder's maps: inside the world and, with `allCells`, every cell
// under it open to building or under a building the callback lets stand. Nothing may be built
// before the world has its can-build map and pathfinder.
bool CanBuildOnLinkRecord(const Math::Matrix43f& transform, float halfX, float halfZ, bool allCells,
                          PathfinderQuery::DoesEntityBlockCB& blocks)
{
    const ModWorld* world = ModWorld::Instance();
    const Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    if (pathfinder == nullptr || !world->GetCanBuildMap().IsBuilt())
    {
        return false;
    }
    CanBuildFunctor canBuild(world->GetCanBuildMap().GetGrid());
    canBuild.SetOccupancyGrid(pathfinder->GetSparseGrid());
    // The map knows buildings by ID while the callbacks want the entity. An ID that leads to no
    // entity blocks nothing, as the callbacks here answer false for null.
    const auto buildingBlocks = [world, &blocks](uint32_t entityID)
    { return blocks.Blocks(world->GetEntityFromID(entityID)); };
    // The sector map is optional: without one the query gets null and the test still runs.
    return PathQueries::CanBuildOnFootprint(
        transform, {halfX, halfZ}, canBuild,
        pathfinder->HasSectorMap() ? &pathfinder->GetSectorMap() : nullptr, allCells,
        buildingBlocks, true);
}

// No entity standing on the footprint blocks it: the entities the pathfinder's occupancy grid
// holds on the footprint's cells. Nothing stands anywhere before the world has its grid.
bool IsFootprintFreeOfEntities(const Math::Matrix43f& transform, float halfX, float halfZ,
                               PathfinderQuery::DoesEntityBlockCB& blocks)
{
    const ModWorld* world = ModWorld::Instance();
    const Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    const SparseGrid* occupancy = pathfinder != nullptr ? pathfinder->GetSparseGrid() : nullptr;
    if (occupancy == nullptr)
    {
        return true;
    }
    return PathQueries::IsFootprintFreeOfEntities({halfX, halfZ}, *occupancy, transform,
                                                  [&blocks](const Entity& entity)
                                                  { return blocks.Blocks(&entity); });
}

// Another copy of the blueprint of the player or an ally within the spacing.
bool HasAlliedCopyWithin(const PropertyBagGroup& group, const ModPlayer* player,
                         const Math::Vector3f& position, float spacing)
{
    if (g_World == nullptr)
    {
        return false;
    }
    // The distance is measured between positions, not edges, includes height, and counts at
    // exactly the spacing: with a spacing of 5, a copy 3 away in x and 4 in z gives 25 <= 25 and
    // is found. Copies without an owner are passed over. With a null player the alliance is not
    // asked, so a copy of any owner counts.
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        const Math::Vector3f d = entity->GetPosition() - position;
        if (entity->GetBlueprint() == &group && entity->IsAliveAndSpawned() &&
            Math::LengthSq(d) <= spacing * spacing && entity->GetOwnerID() != Player::InvalidID &&
            (player == nullptr ||
             ModMatchRules::Instance().IsOwnedOrAllied(player->GetID(), entity->GetOwnerID())))
        {
            return true;
        }
    }
    return false;
}

// The smaller of the anchor's squared add-on and engineer build radii, as the blueprint's bags
// hold them; unlimited without either (a negative engineer radius is unlimited too).
float AnchorRangeSqr(const Entity& anchor)
{
    float range = std::numeric_limits<float>::max();
    const PropertyBagGroup* blueprint = anchor.GetBlueprint();
    if (blueprint == nullptr)
    {
        return range;
    }
    if (const StrategicPointExtInfo* point = QueryStrategicPointExtInfo(*blueprint))
    {
        range = std::min(range, point->addonBuildRadius);
    }
    if (const EngineerExtInfo* engineer = QueryEngineerExtInfo(*blueprint))
    {
        range = std::min(range, engineer->maxBuildRadiusSquared);
    }
    return range;
}

// The terrain-snapped position rounded down to a multiple of 0.1 in height.
Math::Vector3f SnapDown(const PropertyBagGroup& group, Math::Vector3f point)
{
    // Works on its own copy of the point. Flooring goes down, not toward zero: 2.37 becomes 2.3,
    // and -0.25 becomes -0.3.
    SnapPlacementToTerrain(group, nullptr, point);
    point.y = Numbrel::Floor(10.0f * point.y) * 0.1f;
    return point;
}

// The blueprint's spacing of copies along x and z: twice the half extent plus the
// "spacing_distance".
Math::Vector2f CopySpacing(const PropertyBagGroup& group, const EntityExtInfo& box)
{
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(group);
    const float extra = construction != nullptr ? construction->spacingDistance : 0.0f;
    // The second component is the spacing along z. A half extent of 1.5 with an extra of 0.5 gives
    // 3.5. Nothing here keeps the result above zero, so the planners test it before they divide.
    return {2.0f * box.simBoxX + extra, 2.0f * box.simBoxZ + extra};
}

// Whether a layout copy may ignore the fog of war: the player sees the spot.
bool LayoutIgnoresFog(const ModPlayer* player, const Math::Vector3f& position)
{
    return player != nullptr && player->GetFOW().IsPositionVisible(position);
}

float UnitRandomExclusive(Random& random)
{
    // 16777216 is 2 to the power 24. A float holds every whole number up to it exactly, so neither
    // the conversion nor the division rounds.
    return static_cast<float>(random.GetMax(16777216u)) / 16777216.0f;
}

void Append(std::vector<PlacementRecord>& out, const Math::Matrix43f& transform, bool ok,
            bool& anyOk)
{
    const Math::Vector3f at = transform.Row(3);
    // Copies count as the same when their positions are exactly equal, whatever their rotation;
    // snapping to the grid or automatic placement can bring two together. The first one stays, and
    // a dropped one does not touch anyOk. Records that were in the list before the planner was
    // called are compared too.
    const bool known = std::any_of(out.begin(), out.end(),
                                   [&at](const PlacementRecord& record)
                                   {
                                       const Math::Vector3f there = record.transform.Row(3);
                                       return there.x == at.x && there.y == at.y && there.z == at.z;
                                   });
    if (!known)
    {
        out.push_back({transform, ok});
        anyOk |= ok;
    }
}

// Screens out infinities and NaN. A NaN makes comparisons false, so it would slip past an upper
// limit and reach a conversion to an integer, which is undefined for it.
bool IsFinite(const Math::Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

namespace PathfinderQuery
{
bool DoesEntityBlockCBImp::Blocks(const Entity* entity)
{
    if (entity == nullptr || std::find(m_ignore.begin(), m_ignore.end(), entity) != m_ignore.end())
    {
        return false;
    }
    // A building covers many cells and may be reported for several of them, so it is listed once.
    // The list is optional; the answer does not depend on it.
    if (m_blockers != nullptr &&
        std::find(m_blockers->begin(), m_blockers->end(), entity) == m_blockers->end())
    {
        m_blockers->push_back(entity);
    }
    return true;
}

bool DoesEntityBlockVisibleOnlyCBImp::Blocks(const Entity* entity)
{
    // A hidden entity neither blocks nor enters the list of blockers. Without a fog of war object
    // the test is the same as the base class's.
    if (m_fow != nullptr && !m_fow->IsVisible(entity, false))
    {
        return false;
    }
    return DoesEntityBlockCBImp::Blocks(entity);
}

bool DoesEntityBlockAnyCBImp::Blocks(const Entity* entity)
{
    // Entities without an owner do not block here. No ignore list is consulted.
    return entity != nullptr && entity->GetOwnerID() != Player::InvalidID;
}

bool DoesEntityBlockVisibleAnyCBImp::Blocks(const Entity* entity)
{
    // The same ownership rule, narrowed to what the player can see.
    return entity != nullptr && entity->GetOwnerID() != Player::InvalidID &&
           IsEntityVisibleToPlayerUnlogged(m_player, entity);
}
}  // namespace PathfinderQuery

// Changes the position and, when a transform is given, overwrites its translation with the result;
// the rotation stays. The caller therefore passes the wanted spot in the position, since the
// transform's own translation is not read.
void SnapPlacementToTerrain(const PropertyBagGroup& group, Math::Matrix43f* transform,
                            Math::Vector3f& position)
{
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(group);
    // Snapping to the grid needs all four conditions. If one fails, for example while the grid
    // still has no width, x and z stay as given and the height alone comes from the terrain.
    if (construction != nullptr && construction->snapToGrid &&
        construction->placementType == ConstructionExtInfo::PT_Structure &&
        BlueprintAccess::Instance().HasBag(&group, "impass_ext") &&
        GroundDynamicsUtils::GetGridWidth() > 0)
    {
        Math::Vector2f heading;
        if (transform != nullptr)
        {
            // Row 2 is the transform's z axis; its ground part tells the footprint which way the
            // building is turned.
            heading = {transform->Row(2).x, transform->Row(2).z};
        }
        BuildingFootprint::SnapBuildingPosition(
            position,
            BuildingFootprint::BuildingFootprintSize(&group,
                                                     transform != nullptr ? &heading : nullptr),
            GroundDynamicsUtils::GetGridWidth(), GroundDynamicsUtils::GetGridHeight());
    }
    else
    {
        position.y = TerrainHeight(position.x, position.z, position.y);
    }
    if (transform != nullptr)
    {
        transform->SetRow(3, position);
    }
}

// Returns the first failure in a fixed order: bags, no-build zone, buildings and map, entities,
// spacing, line of sight. The transform is snapped near the start, so it may have moved even when
// the result is not PR_Ok.
int32_t CheckBlueprintSpot(const PropertyBagGroup& group, Math::Matrix43f& transform,
                           const ModPlayer* player, bool ignoreFogOfWar,
                           const std::vector<const Entity*>& ignore, const float* extraHalfSize)
{
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(group);
    if (construction == nullptr)
    {
        return PR_Invalid;
    }
    Math::Vector3f position = transform.Row(3);
    SnapPlacementToTerrain(group, &transform, position);
    const StructureExtInfo* structure = Query<StructureExtInfo>(group);
    const EntityExtInfo* box = BoxOf(group);
    if (structure == nullptr)
    {
        return PR_Invalid;
    }
    // Tested at the snapped position. Without a player there are no zones to respect.
    if (player != nullptr && player->IsInsideNoBuildMarker(0, position))
    {
        return PR_NoBuildZone;
    }
    float halfX =
        (box != nullptr ? box->simBoxX : 0.0f) + (extraHalfSize ? extraHalfSize[0] : 0.0f);
    float halfZ =
        (box != nullptr ? box->simBoxZ : 0.0f) + (extraHalfSize ? extraHalfSize[1] : 0.0f);
    // Grows the tested footprint on each side: a half extent of 2, a caller's extra of 0.5 and a
    // value of 1 here test 3.5. Zero or less adds nothing.
    if (structure->extraBuildTestFootprint > 0.0f)
    {
        halfX += structure->extraBuildTestFootprint;
        halfZ += structure->extraBuildTestFootprint;
    }
    bool passes = false;
    // With the fog ignored, buildings count whether seen or not, except those in the ignore list.
    // Otherwise a building the player cannot see does not make the test fail.
    if (ignoreFogOfWar)
    {
        PathfinderQuery::DoesEntityBlockCBImp blocks(ignore, nullptr);
        passes =
            CanBuildOnLinkRecord(transform, halfX, halfZ, structure->requireAllCellsClear, blocks);
    }
    else
    {
        PathfinderQuery::DoesEntityBlockVisibleOnlyCBImp blocks(
            ignore, player != nullptr ? &player->GetFOW() : nullptr, nullptr);
        passes =
            CanBuildOnLinkRecord(transform, halfX, halfZ, structure->requireAllCellsClear, blocks);
    }
    if (!passes)
    {
        return PR_Blocked;
    }
    PathfinderQuery::DoesEntityBlockAnyCBImp any;
    PathfinderQuery::DoesEntityBlockVisibleAnyCBImp visibleAny(player);
    // The cast gives both branches the base type, so the reference binds to one of the two objects
    // above. Both are declared outside the choice and outlive the test.
    PathfinderQuery::DoesEntityBlockCB& owned =
        ignoreFogOfWar ? static_cast<PathfinderQuery::DoesEntityBlockCB&>(any) : visibleAny;
    if (!IsFootprintFreeOfEntities(transform, halfX, halfZ, owned))
    {
        return PR_Blocked;
    }
    // A spacing of zero or less switches this test off.
    if (construction->spacingDistance > 0.0f &&
        HasAlliedCopyWithin(group, player, position, construction->spacingDistance))
    {
        return PR_Blocked;
    }
    if (construction->mustBeInLineOfSight && !IsPositionVisibleToPlayerUnlogged(player, position))
    {
        return PR_NotInSight;
    }
    return PR_Ok;
}

int32_t CheckPlacementAt(const PropertyBagGroup* group, const ModPlayer* player,
                         Math::Matrix43f& transform, bool checkVisibility, bool ignoreFogOfWar,
                         const std::vector<const Entity*>& ignore, const float* extraHalfSize,
                         const Entity* anchor)
{
    const Math::Vector3f at = transform.Row(3);
    // Runs before the transform is touched, so a null blueprint or a spot that is not finite or
    // lies outside the world leaves it unchanged.
    if (group == nullptr || !IsFinite(at) ||
        !GroundDynamicsUtils::IsPointInsideWorld2D({at.x, at.z}))
    {
        return PR_Invalid;
    }
    const int32_t result =
        CheckBlueprintSpot(*group, transform, player, ignoreFogOfWar, ignore, extraHalfSize);
    if (result != PR_Ok)
    {
        return result;
    }
    // Read again because the spot check may have snapped the transform; visibility and range are
    // judged where the building would stand.
    const Math::Vector3f position = transform.Row(3);
    if (checkVisibility && !IsVisibleInFow(player, position))
    {
        return PR_NotRevealed;
    }
    if (anchor != nullptr)
    {
        // Distance over the ground, height left out, compared squared to squared. An anchor at the
        // origin and a spot at x 6, z 8 give 100, which passes a limit of 100. An anchor with
        // neither radius has the largest float as its limit.
        const float dx = anchor->GetPosition().x - position.x;
        const float dz = anchor->GetPosition().z - position.z;
        if (dx * dx + dz * dz > AnchorRangeSqr(*anchor))
        {
            return PR_OutOfRange;
        }
    }
    return PR_Ok;
}

// Tries up to eight spots around the given one, not the spot itself, and takes the first that
// passes CheckPlacementAt. The caller's transform changes only on success and then holds the
// snapped result.
int32_t AutoPlacement(const PropertyBagGroup* group, const ModPlayer* player,
                      Math::Matrix43f& transform, bool checkVisibility, bool ignoreFogOfWar,
                      const std::vector<const Entity*>& ignore, const float* extraHalfSize,
                      const Entity* anchor)
{
    const Math::Vector3f at = transform.Row(3);
    // Without a player the base is the spot itself, so the direction is zero, the products are
    // equal and the offsets keep their written order.
    const Math::Vector3f base = player != nullptr ? player->GetStartingPosition() : at;
    const Math::Vector2f toward{base.x - at.x, base.z - at.z};
    using Offsets = std::array<Math::Vector2f, 4>;
    const auto tryOffsets = [&](Offsets offsets)
    {
        // Toward the base first; equal products keep their order.
        std::stable_sort(offsets.begin(), offsets.end(),
                         [&toward](const Math::Vector2f& a, const Math::Vector2f& b)
                         { return Math::Dot(a, toward) > Math::Dot(b, toward); });
        // With the base 100 away in x and 30 in z, the straight offsets give products of 800, 240,
        // -240 and -800, so they are tried as +x, +z, -z, -x.
        for (const Math::Vector2f& offset : offsets)
        {
            // A fresh copy for each offset, because the check moves what it is given; a failed try
            // must not shift the next one.
            Math::Matrix43f moved = transform;
            moved.SetRow(3, {at.x + offset.x, at.y, at.z + offset.y});
            if (CheckPlacementAt(group, player, moved, checkVisibility, ignoreFogOfWar, ignore,
                                 extraHalfSize, anchor) == PR_Ok)
            {
                transform = moved;
                return true;
            }
        }
        return false;
    };
    const float d = kAutoOffset;
    // The diagonals are tried only after the four straight offsets have failed.
    if (tryOffsets({{{-d, 0.0f}, {d, 0.0f}, {0.0f, -d}, {0.0f, d}}}) ||
        tryOffsets({{{-d, -d}, {d, -d}, {d, d}, {-d, d}}}))
    {
        return PR_Ok;
    }
    // The reasons of the single tries are not kept: whether blocked or out of range, the caller
    // gets PR_Invalid.
    return PR_Invalid;
}

int32_t CheckBlueprintPlacement(const PropertyBagGroup* group,
                                const std::vector<const Entity*>& ignore, const ModPlayer* player,
                                Math::Matrix43f& transform, bool checkVisibility,
                                bool ignoreFogOfWar, const float* extraHalfSize,
                                const Entity* anchor)
{
    const ConstructionExtInfo* construction =
        group != nullptr ? QueryConstructionExtInfo(*group) : nullptr;
    if (construction != nullptr && construction->automaticPlacement)
    {
        return AutoPlacement(group, player, transform, checkVisibility, ignoreFogOfWar, ignore,
                             extraHalfSize, anchor);
    }
    // A null blueprint comes this way too and is turned down there with PR_Invalid.
    return CheckPlacementAt(group, player, transform, checkVisibility, ignoreFogOfWar, ignore,
                            extraHalfSize, anchor);
}

bool PlanLinePlacement(const Math::Vector3f& first, const PropertyBagGroup& group,
                       const ModPlayer* player, const Math::Vector3f& second, bool checkVisibility,
                       std::vector<PlacementRecord>& out)
{
    const EntityExtInfo* box = BoxOf(group);
    if (g_World == nullptr || box == nullptr || !IsFinite(first) || !IsFinite(second))
    {
        return false;
    }
    const Math::Vector3f a = SnapDown(group, first);
    const Math::Vector3f b = SnapDown(group, second);
    // Copies stand side by side along their x extent, so the z spacing plays no part in a line.
    const float spacing = CopySpacing(group, *box).x;
    const Math::Vector3f v = a - b;
    const float length = std::sqrt(Math::LengthSq(v));
    // When both points snap to the same place, one copy with no step is planned.
    size_t count = 1;
    Math::Vector3f step{0.0f, 0.0f, 0.0f};
    if (length > 0.0f)
    {
        // Written as a negation so that a NaN spacing is refused too. The limit is tested in
        // float, before the conversion, because converting a float too large for the integer type
        // is undefined.
        if (!(spacing > 0.0f) || length / spacing + 1.0f > static_cast<float>(kMaxLayoutCopies))
        {
            return false;
        }
        // Rounding down keeps the last copy from passing the first point: a length of 10 with a
        // spacing of 3 gives 4.33, so 4 copies at 0, 3, 6 and 9.
        count = static_cast<size_t>(length / spacing + 1.0f);
        step = v * (spacing / length);
    }
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(group);
    const bool randomRotation = construction != nullptr && construction->randomRotation;
    out.reserve(out.size() + count);
    Random random(4);
    // Seeding with the blueprint's ID makes the draws repeat: planning the same line again gives
    // the same rotations.
    random.SetSeed(group.GetID());
    bool anyOk = false;
    Math::Vector3f p = b;
    // The running point stays unsnapped; the loop body snaps a copy of it. Otherwise the shifts
    // would add up along the line.
    for (size_t i = 0; i < count; ++i, p = p + step)
    {
        Math::Matrix43f transform;
        Math::Vector3f at = p;
        transform.SetIdentityWithTranslation(at);
        SnapPlacementToTerrain(group, &transform, at);
        const Math::Vector3f n = TerrainNormal(at.x, at.z);
        Math::Vector3f facing;
        if (randomRotation)
        {
            const float theta = UnitRandomExclusive(random) * kTwoPi;
            facing = at + Math::Vector3f{kFacingDistance * Numbrel::Cos(theta), 0.0f,
                                         kFacingDistance * Numbrel::Sin(theta)};
        }
        else
        {
            // The cross product is at right angles to the line: a step of (3, 0, 0) on flat ground
            // gives (0, 0, 3), so the copies face sideways.
            facing = at + Math::Cross(step, n);
        }
        Math::Matrix43LookAt(facing, transform, at, n);
        // The ignore list is empty and the planned copies are not entities, so a copy is tested
        // against the world, not against its neighbours. Where the player sees the spot the fog is
        // ignored; elsewhere hidden buildings do not count.
        const bool ok =
            CheckBlueprintPlacement(&group, {}, player, transform, checkVisibility,
                                    LayoutIgnoresFog(player, at), nullptr, nullptr) == PR_Ok;
        // Follows the check because automatic placement may have moved the transform. A copy that
        // failed is recorded too, with ok false.
        Append(out, transform, ok, anyOk);
    }
    return anyOk;
}

bool PlanAreaPlacement(const Math::Vector3f& first, const PropertyBagGroup& group,
                       const ModPlayer* player, const Math::Vector3f& second, bool checkVisibility,
                       std::vector<PlacementRecord>& out)
{
    const EntityExtInfo* box = BoxOf(group);
    if (g_World == nullptr || box == nullptr || !IsFinite(first) || !IsFinite(second))
    {
        return false;
    }
    // This corner gives only its x and z to the layout, so its height is not rounded as the other
    // corner's is.
    Math::Vector3f a = first;
    SnapPlacementToTerrain(group, nullptr, a);
    const Math::Vector3f b = SnapDown(group, second);
    Math::Vector2f spacing = CopySpacing(group, *box);
    if (!(spacing.x > 0.0f) || !(spacing.y > 0.0f))
    {
        return false;
    }
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    // The spacing takes the sign of the distance, which keeps the quotients below from going
    // negative. A dx of -10 with a spacing of 4 becomes -10 / -4 + 1 = 3.5, so 3 columns at 0, -4
    // and -8 from the second point.
    spacing.x = dx >= 0.0f ? spacing.x : -spacing.x;
    spacing.y = dz >= 0.0f ? spacing.y : -spacing.y;
    const float columnsF = dx / spacing.x + 1.0f;
    const float rowsF = dz / spacing.y + 1.0f;
    // Compares the unrounded product, so 64.5 by 64 is refused although it would make 4096 copies.
    // Both factors are at least 1, so the limit on the product also bounds each one and the
    // conversions below stay in range.
    if (columnsF * rowsF > static_cast<float>(kMaxLayoutCopies))
    {
        return false;
    }
    const size_t columns = static_cast<size_t>(columnsF);
    const size_t rows = static_cast<size_t>(rowsF);
    out.reserve(out.size() + columns * rows);
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(group);
    const float halfWidth = g_World->GetCollisionSystem().GetPlayAreaWidth() * 0.5f;
    const float halfLength = g_World->GetCollisionSystem().GetPlayAreaLength() * 0.5f;
    Random random(4);
    random.SetSeed(group.GetID());
    bool anyOk = false;
    for (size_t row = 0; row < rows; ++row)
    {
        for (size_t column = 0; column < columns; ++column)
        {
            // Computed from the row and column, not from the copy before, so random offsets and
            // snapping do not carry over to the next copy.
            Math::Vector3f at{b.x + spacing.x * static_cast<float>(column), b.y,
                              b.z + spacing.y * static_cast<float>(row)};
            if (construction != nullptr)
            {
                // The square root spreads the copies evenly over the disc: a draw of 0.25 gives
                // half the largest offset, and the disc of half the radius holds a quarter of the
                // area. Without it they would crowd the middle.
                const float r =
                    construction->spacingMaxOffset * Numbrel::Sqrt(random.GetUnitInclusive());
                const float theta = random.GetUnitInclusive() * kTwoPi;
                at = at + Math::Vector3f{r * Numbrel::Cos(theta), 0.0f, r * Numbrel::Sin(theta)};
            }
            Math::Matrix43f transform;
            transform.SetIdentityWithTranslation(at);
            SnapPlacementToTerrain(group, &transform, at);
            const Math::Vector3f n = TerrainNormal(at.x, at.z);
            // A heading is drawn whether or not the blueprint asks for random rotation. Adding or
            // dropping a draw in this loop changes the layout of the copies that follow.
            const float theta = random.GetUnitInclusive() * kTwoPi;
            const Math::Vector3f facing =
                at + Math::Vector3f{kFacingDistance * Numbrel::Cos(theta), 0.0f,
                                    kFacingDistance * Numbrel::Sin(theta)};
            Math::Matrix43LookAt(facing, transform, at, n);
            const bool ignoreFog = LayoutIgnoresFog(player, at);
            bool ok = false;
            // The automatic search tests the world's bounds itself, through CheckPlacementAt; the
            // direct spot check does not, which is why the other branch looks at the play area
            // first.
            if (construction != nullptr && construction->automaticPlacement)
            {
                ok = AutoPlacement(&group, player, transform, checkVisibility, ignoreFog, {},
                                   nullptr, nullptr) == PR_Ok;
            }
            else if (at.x >= -halfWidth && at.x < halfWidth && at.z >= -halfLength &&
                     at.z < halfLength)
            {
                ok =
                    CheckBlueprintSpot(group, transform, player, ignoreFog, {}, nullptr) == PR_Ok &&
                    (!checkVisibility || IsVisibleInFow(player, at));
            }
            Append(out, transform, ok, anyOk);
        }
    }
    // One copy that can be built is enough for true; the caller has to look at the single records
    // to learn which.
    return anyOk;
}
