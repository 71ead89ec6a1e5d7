/*
 * Keeps the maps used for moving, building and shooting in step with the world's entities. The
 * impass map is generated from the terrain first, and the build and shot maps, the pathfinder and
 * its sectors are made from it. Entities then stamp their footprints as they enter and give them
 * back as they leave, mostly through hooks that pass between the building dynamics, the pathfinder
 * and this class. A full rebuild tears down, marks static objects, generates and re-enters the
 * entities, in that order. The membership set, the building table and the recorded stamps link
 * these steps and must agree with what the maps hold.
 */
#include "game/gamemod/mod/simworld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/crcblockmanager.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/math/intersection2.h"
#include "engine/platform/options.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/perfblock.h"
#include "game/gamemod/mod/impassterrain.h"
#include "game/gamemod/simulation/controllers/simentity.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/walkablesurfaceext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/simbase/pathfinding/boxcells.h"

// The ground maps and the impass listener are registered statically, so both would go on pointing
// at this world after its destruction if they were not withdrawn here.
SimWorld::~SimWorld()
{
    UninstallGroundMovementMaps();
    UninstallImpassListener();
}

void SimWorld::UninstallImpassListener()
{
    // The listener is shared by all worlds. If another one has taken the place since, its
    // registration must stay.
    if (BuildingDynamics::GetImpassListener() == this)
    {
        BuildingDynamics::SetImpassListener(nullptr);
    }
}

void SimWorld::Initialise()
{
    // The impass map has to come first: the cover map takes its size from it, and the build and
    // shot maps are built from its contents.
    RegenerateImpassMap();
    m_coverMap.CreateEmpty(static_cast<uint32_t>(m_impassMap.GetWidth()),
                           static_cast<uint32_t>(m_impassMap.GetHeight()));
    m_canBuildMap.BuildFromImpassMap(m_impassMap);
    m_canShootMap.BuildFromImpassMap(m_impassMap);
    InstallPathfindingMaps();
    // When saved maps are still to be read, the sectors are left out here and EndSavedMapsRead
    // makes them if none arrived. The flag is then cleared, so a later initialisation generates in
    // full.
    GeneratePathfinding(!m_savedMapsExpected);
    m_savedMapsExpected = false;
    GenerateCameraMesh();
}

// Closes the reading of saved maps. A pathfinder that was generated without sectors and has
// received none is generated again in full; one that has its sector map is left as loaded.
void SimWorld::EndSavedMapsRead()
{
    m_savedMapsExpected = false;
    if (m_pathfinder != nullptr && m_pathfinder->IsGenerated() && !m_pathfinder->HasSectorMap())
    {
        GeneratePathfinding();
    }
}

void SimWorld::RegenerateImpassMap()
{
    RegenerateImpassMap(true);
}

void SimWorld::RegenerateImpassMap(bool applyOverride)
{
    // A database without the tuning's pathfinding bag keeps the map's own values.
    const PropertyBagGroup* tuningGroup = GetTuningGroup();
    if (const auto* tuning =
            tuningGroup != nullptr ? Query<ModTuning::PathfindingInfo>(*tuningGroup) : nullptr)
    {
        m_impassMap.SetTuning({tuning->landUnitMaxWaterDepth, tuning->maxSlopeForNonClimbers,
                               tuning->waterUnitMinWaterDepth, tuning->buildingMaxWaterDepth});
    }
    // The terrain adapter lives only for this call. Without a terrain the map is generated from
    // the playable size and a null terrain.
    const std::unique_ptr<ImpassTerrain> terrain =
        GetTerrain() != nullptr ? MakeImpassTerrain(*GetTerrain()) : nullptr;
    m_impassMap.Generate(GetPlayableWidth(), GetPlayableLength(), terrain.get(), applyOverride);
}

void SimWorld::InstallPathfindingMaps()
{
    // The old pathfinder is emptied and the pointers published from it are withdrawn while it
    // still exists, because the assignment below destroys it.
    TearDownPathfinding();
    UninstallGroundMovementMaps();
    m_pathfinder = std::make_unique<Pathfinder>(m_impassMap, GetPathfinderPassMasks());
    m_pathfinder->SetCoverMap(&m_coverMap);
    m_pathfinder->SetBuildingHooks(this);
    FillPathfinderSetup();
    BuildingDynamics::SetImpassListener(this);
    m_inPathfinding.Clear();
    m_buildings.clear();
    ForgetStamps();
}

void SimWorld::GeneratePathfinding()
{
    GeneratePathfinding(true);
}

// Rebuilds the pathfinding maps from nothing and enters the entities again. Without sectors the
// rest is still generated, and the sector map is expected from elsewhere, such as a save.
void SimWorld::GeneratePathfinding(bool withSectors)
{
    // Installing only creates and wires the pathfinder. It is not generated yet, so the teardown
    // below then finds nothing to do.
    if (m_pathfinder == nullptr)
    {
        InstallPathfindingMaps();
    }
    PerfBlock timer("");
    timer.Start();
    TearDownPathfinding();
    timer.Stop();
    if (Plat::Options::Exist("TimePathfinding"))
    {
        dbTracef("Removing Entities from the map took %f seconds.", timer.GetSeconds());
    }
    MarkStaticEntities();
    if (withSectors)
    {
        m_pathfinder->Generate();
    }
    else
    {
        m_pathfinder->GenerateWithoutSectors();
    }
    InstallGroundMovementMaps();
    ReEnterAllEntities();
}

// Publishes the pathfinder's parts for ground movement through one static instance. The pointers
// are borrowed, so the table must be withdrawn before the pathfinder is torn down or replaced.
// Parts that depend on a missing one are given as null: no precise search means no cells, and no
// high-level path means no sectors.
void SimWorld::InstallGroundMovementMaps()
{
    if (m_pathfinder == nullptr || !m_pathfinder->IsGenerated())
    {
        return;
    }
    m_groundMaps.search = m_pathfinder->GetPathPrecise();
    m_groundMaps.cells =
        m_groundMaps.search != nullptr ? m_groundMaps.search->GetPathCells() : nullptr;
    m_groundMaps.occupancy = m_pathfinder->GetSparseGrid();
    m_groundMaps.prediction = m_pathfinder->GetPredictionGrid();
    m_groundMaps.reservation = &m_pathfinder->GetReservationMap();
    m_groundMaps.high = m_pathfinder->GetPathHigh();
    m_groundMaps.sectors = m_groundMaps.high != nullptr ? &m_pathfinder->GetSectorMap() : nullptr;
    m_groundMaps.cover = &m_groundCover;
    m_groundMaps.registry = &m_pathfinder->GetRegistry();
    m_groundMaps.statics = this;
    GroundMovementMaps::SetInstance(&m_groundMaps);
}

void SimWorld::UninstallGroundMovementMaps()
{
    // Only this world's table is taken out of the static instance. The local copy is blanked in
    // either case, so no pointer into an old pathfinder stays behind.
    if (GroundMovementMaps::Instance() == &m_groundMaps)
    {
        GroundMovementMaps::SetInstance(nullptr);
    }
    m_groundMaps = GroundMovementMaps{};
}

void SimWorld::ReEnterAllEntities()
{
    // The set must be empty before the loop below, because AddToPathfinding skips an entity that
    // is already a member.
    m_inPathfinding.Clear();
    m_buildings.clear();
    ForgetStamps();
    if (m_canBuildMap.IsLoaded())
    {
        // The build and shot maps go back to the bare impass map, so that the buildings entering
        // again are not added on top of their earlier boxes and blockers.
        m_canBuildMap.BuildFromImpassMap(m_impassMap);
    }
    if (m_canShootMap.IsLoaded())
    {
        m_canShootMap.BuildFromImpassMap(m_impassMap);
    }
    if (m_pathfinder != nullptr)
    {
        m_pathfinder->BeginReMarking();
    }
    // Going by id gives overlapping stamps a fixed order, so the same entities leave the same
    // bytes behind.
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        AddToPathfinding(*entity);
    }
    if (m_pathfinder != nullptr)
    {
        // The pathfinder gets a way to turn an entity id into its blueprint's file name. An id
        // without an entity or blueprint gives an empty string.
        m_pathfinder->EndReMarking(
            [this](uint32_t id)
            {
                const Entity* entity = GetEntityFromID(id);
                const PropertyBagGroup* blueprint =
                    entity != nullptr ? entity->GetBlueprint() : nullptr;
                return blueprint != nullptr ? blueprint->GetFilename() : std::string();
            });
    }
}

void SimWorld::RemoveAllFromPathfinding()
{
    // AddToPathfinding admits nothing before the maps are generated, so until then there is
    // nothing to take out.
    if (m_pathfinder == nullptr || !m_pathfinder->IsGenerated())
    {
        return;
    }
    m_pathfinder->BeginRemoveAll();
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        RemoveFromPathfinding(*entity);
    }
    m_pathfinder->EndRemoveAll();
}

void SimWorld::TearDownPathfinding()
{
    if (m_pathfinder == nullptr || !m_pathfinder->IsGenerated())
    {
        return;
    }
    // The entities leave first, because their removal calls back into the pathfinder and needs its
    // maps whole. Only then are the published pointers withdrawn and the maps dropped.
    RemoveAllFromPathfinding();
    UninstallGroundMovementMaps();
    m_pathfinder->TearDown();
    // RemoveFromPathfinding leaves members listed while pathfinding updates are off, so the set
    // and the building table are emptied here whatever the loop did.
    m_inPathfinding.Clear();
    m_buildings.clear();
    ForgetStamps();
}

// What the buildings in the maps stamped, forgotten together when the maps go.
void SimWorld::ForgetStamps()
{
    m_stampedFlags.clear();
    m_walkableParts.clear();
}

// Hands the membership to the caller, who gives it back through RestorePathfindingMembers or ends
// it through ForgetPathfindingMembers. The containers are cleared after the move because a
// moved-from container's contents are unspecified. The stamped flags go as well, so that
// OnRestoreEntity finds no record for a building and takes its flags from the state just read.
SimWorld::PathfindingMembers SimWorld::TakePathfindingMembers()
{
    PathfindingMembers members{std::move(m_inPathfinding), std::move(m_buildings)};
    m_inPathfinding.Clear();
    m_buildings.clear();
    m_stampedFlags.clear();
    return members;
}

void SimWorld::RestorePathfindingMembers(PathfindingMembers members)
{
    m_inPathfinding = std::move(members.entities);
    m_buildings = std::move(members.buildings);
}

// The set holds every id, and the bit array mirrors those below kFlatLimit. The array grows to the
// largest such id: inserting 9 into an empty one makes it 10 long, if 9 is below the limit. A
// repeated insert changes nothing.
void SimWorld::PathfindingIds::Insert(uint32_t id)
{
    m_ids.insert(id);
    if (id < kFlatLimit)
    {
        if (id >= m_bits.size())
        {
            m_bits.resize(static_cast<size_t>(id) + 1, false);
        }
        m_bits[id] = true;
    }
}

void SimWorld::PathfindingIds::Erase(uint32_t id)
{
    m_ids.erase(id);
    // The array never grows past kFlatLimit, so comparing with its size also covers ids that have
    // no bit at all.
    if (id < m_bits.size())
    {
        m_bits[id] = false;
    }
}

void SimWorld::PathfindingIds::Clear()
{
    m_ids.clear();
    m_bits.clear();
}

bool SimWorld::IsInPathfinding(const Entity& entity) const
{
    return m_inPathfinding.Contains(entity.GetID());
}

namespace
{
// Separates a blueprint that has the impass bag with flags of 0 from one without the bag;
// StaticImpassFlags gives 0 for both.
bool HasImpassExt(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr && QueryImpassExtInfo(*blueprint) != nullptr;
}

// The impass bits a static obstacle stamps; 0 without the bag.
uint8_t StaticImpassFlags(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const ImpassExtInfo* impass = blueprint != nullptr ? QueryImpassExtInfo(*blueprint) : nullptr;
    return impass != nullptr ? impass->flags : 0;
}

// Null, for want of a controller or of its dynamics, is what marks an entity as a static object
// throughout this code.
EntityDynamics* DynamicsOf(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? controller->GetDynamics() : nullptr;
}

bool IsBuilding(const Entity& entity)
{
    const EntityDynamics* dynamics = DynamicsOf(entity);
    return dynamics != nullptr && dynamics->GetDynamicsType() == EntityDynamics::DT_Building;
}

SectorBuilding AsSectorBuilding(const Entity& entity)
{
    return {entity.GetID(), entity.GetFootprint()};
}

// The building dynamics tell these hooks (none: nobody) while the world enters or removes an
// entity, and whoever they told before afterwards.
class BuildingHooksScope
{
public:
    // InstallHooks returns the hooks it replaces, so scopes can nest: each one puts back what it
    // found, as long as they end in reverse order, as locals do.
    explicit BuildingHooksScope(BuildingDynamics::IHooks* hooks)
        : m_previous(BuildingDynamics::InstallHooks(hooks))
    {
    }
    ~BuildingHooksScope() { BuildingDynamics::InstallHooks(m_previous); }
    // A copy would put the previous hooks back a second time, perhaps after others were installed.
    BuildingHooksScope(const BuildingHooksScope&) = delete;
    BuildingHooksScope& operator=(const BuildingHooksScope&) = delete;

private:
    BuildingDynamics::IHooks* m_previous;
};
}  // namespace

// Tells the controllers of buildings taken out by TakePathfindingMembers that they have left. No
// hooks are installed meanwhile, so their leaving does not come back to this world as a map
// change. The entities pointed to must still exist.
void SimWorld::ForgetPathfindingMembers(PathfindingMembers members)
{
    const BuildingHooksScope nobody(nullptr);
    for (const auto& member : members.buildings)
    {
        if (EntityController* controller = member.second->GetController())
        {
            controller->OnRemoveFromPathfinding();
        }
    }
}

uint8_t SimWorld::GetConstructedImpassFlags(const Entity& entity)
{
    const uint8_t flags = StaticImpassFlags(entity);
    // While the entity's impass is pending, the two crush bits are held back and the rest kept:
    // kCantBuild with kHeavyCrush gives kCantBuild alone, and both once it is no longer pending.
    return IsEntityImpassPending(entity)
               ? static_cast<uint8_t>(flags & ~(ImpassMap::kMediumCrush | ImpassMap::kHeavyCrush))
               : flags;
}

// Gives the box a building occupies on the build map, or false with the box untouched if its flags
// do not forbid building. Adding and removing both ask here, so the result must be the same at
// both times for the removal to match.
bool SimWorld::GetBuildFootprint(const Entity& entity, Math::OBB2f& box) const
{
    if ((StaticImpassFlags(entity) & ImpassMap::kCantBuild) == 0)
    {
        return false;
    }
    box = entity.GetFootprint();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const StructureExtInfo* structure =
        blueprint != nullptr ? QueryStructureExtInfo(*blueprint) : nullptr;
    if (structure != nullptr && structure->extraBuildTestFootprint > 0.0f)
    {
        // Extents are half sizes, so the extra counts on both sides: an extent of 5 with an extra
        // of 2 becomes 7, and the box grows from 10 to 14 across.
        box.extents[0] += structure->extraBuildTestFootprint;
        box.extents[1] += structure->extraBuildTestFootprint;
    }
    return true;
}

bool SimWorld::GetShotBlocker(const Entity& entity, ShotBlocker& blocker) const
{
    const auto* sim = dynamic_cast<const SimEntity*>(&entity);
    if (sim == nullptr || !sim->BlocksLineOfSight() ||
        !entity.HasEntityFlag(Entity::EF_PathfindingObstacle))
    {
        return false;
    }
    const Math::OBB2f& footprint = entity.GetFootprint();
    blocker.id = entity.GetID();
    blocker.box = footprint;
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const LineOfSightExtInfo* sight =
        blueprint != nullptr ? QueryLineOfSightExtInfo(*blueprint) : nullptr;
    if (sight != nullptr && sight->useBlockingBox)
    {
        // The blocking box holds full sizes, so they are halved, and the result never exceeds the
        // footprint: a width of 6 over a footprint extent of 2 gives min(3, 2) = 2.
        blocker.box.extents[0] = std::min(sight->blockingBox[0] * 0.5f, footprint.extents[0]);
        blocker.box.extents[1] = std::min(sight->blockingBox[2] * 0.5f, footprint.extents[1]);
    }
    // Axis 1 along the heading, axis 0 across it.
    const Math::Vector3f& heading = entity.GetHeading();
    // The heading is flattened to the ground plane and normalised. A vertical heading has no
    // length there, and the box keeps the footprint's axes.
    const float length = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (length > 0.0f)
    {
        const float hx = heading.x / length;
        const float hy = heading.z / length;
        blocker.box.axes[1] = {hx, hy};
        // The heading turned by a quarter: x 3 and z 4 have length 5, so axis 1 is (0.6, 0.8) and
        // axis 0 is (0.8, -0.6).
        blocker.box.axes[0] = {hy, -hx};
    }
    blocker.box.centre = {entity.GetPosition().x, entity.GetPosition().z};
    return true;
}

void SimWorld::NotifyAddBuilding(const Entity& entity)
{
    ShotBlocker blocker;
    if (GetShotBlocker(entity, blocker))
    {
        m_canShootMap.SetExclusions({});
        m_canShootMap.AddBlocker(blocker);
    }
    Math::OBB2f box;
    if (GetBuildFootprint(entity, box))
    {
        m_canBuildMap.AddBox(box);
    }
}

// Takes back what NotifyAddBuilding added to the build and shot maps. The impass map is not
// touched here; OnRemoveBuilding restores it separately.
void SimWorld::UnstampBuilding(const Entity& entity)
{
    Math::OBB2f buildBox;
    if (GetBuildFootprint(entity, buildBox))
    {
        m_canBuildMap.RemoveBox(buildBox);
    }
    ShotBlocker blocker;
    if (GetShotBlocker(entity, blocker))
    {
        m_canShootMap.SetExclusions({});
        m_canShootMap.RemoveBlocker(blocker);
    }
}

// With a pathfinder the ghost is announced through its notification, which ends in the hook set by
// FillPathfinderSetup. The direct stamp is for a world that has none.
void SimWorld::PreviewBuilding(const Entity& entity)
{
    if (m_pathfinder != nullptr)
    {
        m_pathfinder->NotifyImpassChange(PathfinderSetup::H_PreviewBuilding,
                                         AsSectorBuilding(entity), &entity);
        return;
    }
    StampPreview(entity);
}

// The ghost of a building and a static object write their cells outright, override layer
// included; taking a static object away gives its cells their terrain bytes.
void SimWorld::StampPreview(const Entity& entity)
{
    if (HasImpassExt(entity))
    {
        m_impassMap.StampBox(entity.GetFootprint(), StaticImpassFlags(entity), false);
    }
    StampWalkableSurface(entity, entity.GetFootprint(),
                         [this](const Math::OBB2f& box, uint8_t value)
                         { m_impassMap.StampBox(box, value, false); });
}

void SimWorld::StampStaticEntity(const Entity& entity)
{
    if (const uint8_t flags = StaticImpassFlags(entity); flags != 0)
    {
        m_impassMap.StampBox(entity.GetFootprint(), flags, false);
        // The pathfinder must exist here. It is told after the stamp, so that it reads the new
        // bytes and not the old ones.
        m_pathfinder->UpdateArea(entity.GetFootprint());
    }
}

void SimWorld::RestoreStaticEntity(const Entity& entity)
{
    if (HasImpassExt(entity))
    {
        m_impassMap.RestoreBox(entity.GetFootprint(), false);
        m_pathfinder->UpdateArea(entity.GetFootprint());
    }
}

void SimWorld::SetupHook::Notify(const SectorBuilding& footprint, const Entity* entity)
{
    // A notification may carry only a footprint. The building is then looked up by its id, and one
    // that cannot be found is ignored.
    const Entity* target = entity != nullptr ? entity : m_world.FindBuilding(footprint.id);
    if (target != nullptr)
    {
        (m_world.*m_answer)(*target);
    }
}

void SimWorld::FillPathfinderSetup()
{
    // The setup receives addresses of this world's own members, so the pathfinder must not outlive
    // the world.
    PathfinderSetup& setup = m_pathfinder->GetSetup();
    setup.canBuild = &m_canBuild;
    setup.notify[PathfinderSetup::H_AddBuilding] = &m_addBuildingHook;
    setup.notify[PathfinderSetup::H_PreviewBuilding] = &m_previewBuildingHook;
    setup.notify[PathfinderSetup::H_AddStaticEntity] = &m_addStaticHook;
    setup.notify[PathfinderSetup::H_RemoveStaticEntity] = &m_removeStaticHook;
}

namespace
{
// Flags of 0 do not count: an object without dynamics that bars nothing is no obstacle to the
// count or to the line test.
bool IsStaticObstacle(const Entity& entity)
{
    return DynamicsOf(entity) == nullptr && StaticImpassFlags(entity) != 0;
}
}  // namespace

size_t SimWorld::GetStaticObstacleCount() const
{
    size_t count = 0;
    for (const uint32_t id : m_inPathfinding)
    {
        const Entity* entity = GetEntityFromID(id);
        count += entity != nullptr && IsStaticObstacle(*entity) ? 1 : 0;
    }
    return count;
}

// Only a box that contains neither end of the line stops it, so a line may start or finish inside
// an obstacle. With a box from 4 to 6 along x, a line from 0 to 10 is stopped and one from 0 to 5
// is not.
bool SimWorld::LineCrossesStaticObstacle(const Math::Vector2f& from, const Math::Vector2f& to) const
{
    const Math::Segment2f line{from, to - from};
    for (const uint32_t id : m_inPathfinding)
    {
        const Entity* entity = GetEntityFromID(id);
        if (entity == nullptr || !IsStaticObstacle(*entity))
        {
            continue;
        }
        const Math::OBB2f& box = entity->GetFootprint();
        if (Math::Segment2OverlapsOBB2f(line, box) && !Math::IsPointInOrientedRect(from, box) &&
            !Math::IsPointInOrientedRect(to, box))
        {
            return true;
        }
    }
    return false;
}

const Entity* SimWorld::FindBuilding(uint32_t id) const
{
    // The table of entered buildings comes before the world's own lookup, so an entered building
    // is found even if the world does not answer for its id.
    const auto found = m_buildings.find(id);
    return found != m_buildings.end() ? found->second : GetEntityFromID(id);
}

uint8_t SimWorld::GetBuildingImpassFlags(uint32_t entityId) const
{
    const Entity* entity = FindBuilding(entityId);
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    const ImpassExtInfo* impass = blueprint != nullptr ? QueryImpassExtInfo(*blueprint) : nullptr;
    // An id without an entity, blueprint or bag gives kAbsentFlags here, unlike StaticImpassFlags,
    // which gives 0.
    return impass != nullptr ? impass->flags : ImpassExtInfo::kAbsentFlags;
}

void SimWorld::OnConstructBuilding(const SectorBuilding& building)
{
    const Entity* entity = FindBuilding(building.id);
    const uint8_t flags = entity != nullptr ? GetConstructedImpassFlags(*entity) : 0;
    // Recorded even when the flags are 0 or nothing gets stamped, because OnBuildingImpassChanged
    // compares against this record to decide whether a stamp is out of date.
    m_stampedFlags[building.id] = flags;
    const auto stamp = [&](const Math::OBB2f& box, uint8_t value)
    {
        // With a pathfinder the stamp is made through its sector map and the flags of the other
        // buildings, looked up by id. Without one the box is simply written.
        if (m_pathfinder != nullptr)
        {
            m_impassMap.PriorityStampBox(box, value, building.id, m_pathfinder->GetSectorMap(),
                                         [this](uint32_t id)
                                         { return GetBuildingImpassFlags(id); });
        }
        else
        {
            m_impassMap.StampBox(box, value, true);
        }
    };
    if (entity != nullptr && HasImpassExt(*entity))
    {
        ++m_buildingStamps;
        stamp(building.box, flags);
    }
    // The walkable surface comes after the footprint, because it blocks the whole box and then
    // opens its parts; in the other order the footprint's flags would overwrite them.
    if (entity != nullptr)
    {
        RecordWalkableParts(building.id, StampWalkableSurface(*entity, building.box, stamp));
    }
}

namespace
{
// How far a walkable part's stamp reaches past its edges, and short of them across.
constexpr float kWalkableEdge = 0.70710677f;
}  // namespace

namespace
{
// Returns the info only if the blueprint asks for impassable edges and the entity really has the
// extension, so a caller holding a result may use the extension without testing it again.
const WalkableSurfaceExtInfo* BarringWalkableInfo(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const WalkableSurfaceExtInfo* info =
        blueprint != nullptr ? QueryWalkableSurfaceExtInfo(*blueprint) : nullptr;
    return info != nullptr && info->impassableEdges && WalkableSurfaceExt::Of(entity) != nullptr
               ? info
               : nullptr;
}
}  // namespace

std::vector<Math::OBB2f> SimWorld::GetWalkableStampParts(const Entity& entity)
{
    const WalkableSurfaceExtInfo* info = BarringWalkableInfo(entity);
    const WalkableSurfaceSystem::Proxy* surface =
        info != nullptr ? WalkableSurfaceExt::Of(entity)->GetSurface() : nullptr;
    if (surface == nullptr)
    {
        return {};
    }
    const Math::OBB2f& footprint = entity.GetFootprint();
    const float a = footprint.extents[0];
    const float b = footprint.extents[1];
    const bool shortEdges = info->impassableShortEdgeOverride;
    std::vector<Math::OBB2f> parts = surface->GetCurrentBoxes();
    // Decides which axis grows while the other shrinks. A 10 by 3 footprint without the override
    // grows axis 0, so a part of the same extents becomes about 10.71 by 2.29. With the override
    // it is the other way round, about 9.29 by 3.71.
    const bool growFirst = (a >= b && !shortEdges) || (a < b && shortEdges);
    for (Math::OBB2f& part : parts)
    {
        const float grow = growFirst ? kWalkableEdge : -kWalkableEdge;
        // A part thinner than the edge is held at 0: an extent of 0.5 less 0.707 would be
        // negative.
        part.extents[0] = std::max(0.0f, part.extents[0] + grow);
        part.extents[1] = std::max(0.0f, part.extents[1] - grow);
    }
    return parts;
}

std::vector<Math::OBB2f> SimWorld::StampWalkableSurface(const Entity& entity,
                                                        const Math::OBB2f& footprint,
                                                        const WalkableStamp& stamp)
{
    const WalkableSurfaceExtInfo* info = BarringWalkableInfo(entity);
    if (info == nullptr)
    {
        return {};
    }
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // The whole object bars everyone; the parts it can be walked on open it again, their long
    // edges kept barred.
    stamp(footprint, ImpassMap::kBlocked);
    // A square has no longer side to take the walking direction from. The error is logged and
    // stamping goes on, with axis 0 treated as the long one by GetWalkableStampParts.
    if (footprint.extents[0] == footprint.extents[1])
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Markers,
                              blueprint->GetFilename().c_str(),
                              "Walkable entities must not have square OBBs (simbox). Resize. "
                              "Verify that the missing model default was not the culprit.");
    }
    const std::vector<Math::OBB2f> parts = GetWalkableStampParts(entity);
    // Without an impass bag the parts are not opened, and the whole footprint stays blocked.
    if (const ImpassExtInfo* impass = QueryImpassExtInfo(*blueprint))
    {
        for (const Math::OBB2f& part : parts)
        {
            stamp(part, impass->flags);
        }
    }
    const auto cover = static_cast<uint8_t>(info->coverType);
    for (const Math::OBB2f& part : parts)
    {
        // Cover goes straight to the cover map and not through the caller's stamp, which writes
        // impass bytes only.
        m_coverMap.StampBox(part, cover);
    }
    return parts;
}

void SimWorld::RecordWalkableParts(uint32_t id, std::vector<Math::OBB2f> parts)
{
    if (parts.empty())
    {
        // An empty list removes any older entry, so that a later removal does not restore boxes
        // from an earlier stamp.
        m_walkableParts.erase(id);
        return;
    }
    m_walkableParts[id] = std::move(parts);
}

void SimWorld::OnRemoveBuilding(const SectorBuilding& building)
{
    m_stampedFlags.erase(building.id);
    // The parts as stamped; a building whose stamps came with loaded maps has its surface's.
    std::vector<Math::OBB2f> parts;
    const Entity* entity = FindBuilding(building.id);
    // The record is taken out before the return for a missing entity, so it does not outlive the
    // building in either case.
    if (const auto stamped = m_walkableParts.find(building.id); stamped != m_walkableParts.end())
    {
        parts = std::move(stamped->second);
        m_walkableParts.erase(stamped);
    }
    else if (entity != nullptr)
    {
        parts = GetWalkableStampParts(*entity);
    }
    if (entity == nullptr)
    {
        return;
    }
    // Restoring by priority goes through the sector map. While sector removal is suppressed the
    // plain restore is used instead.
    const bool byPriority =
        m_pathfinder != nullptr && !m_pathfinder->GetRegistry().suppressSectorRemoval;
    const auto restore = [&](const Math::OBB2f& box, uint32_t owner)
    {
        if (byPriority)
        {
            m_impassMap.PriorityRestoreBox(box, owner, m_pathfinder->GetSectorMap(),
                                           [this](uint32_t id)
                                           { return GetBuildingImpassFlags(id); });
        }
        else
        {
            m_impassMap.RestoreBox(box, true);
        }
    };
    if (HasImpassExt(*entity))
    {
        restore(building.box, building.id);
    }
    UnstampBuilding(*entity);
    const PropertyBagGroup* blueprint = entity->GetBlueprint();
    if (blueprint != nullptr && QueryWalkableSurfaceExtInfo(*blueprint) != nullptr)
    {
        m_coverMap.RestoreBox(building.box);
    }
    // A part reaching past the footprint stamped sectors that list no building too.
    for (const Math::OBB2f& part : parts)
    {
        restore(part, building.id);
        if (byPriority)
        {
            restore(part, 0);
        }
        m_coverMap.RestoreBox(part);
    }
}

void SimWorld::OnAddBuildingImpass(const Entity& entity)
{
    if (m_pathfinder != nullptr)
    {
        m_pathfinder->NotifyImpassChange(PathfinderSetup::H_AddBuilding, AsSectorBuilding(entity),
                                         &entity);
        return;
    }
    NotifyAddBuilding(entity);
}

void SimWorld::OnBuildingConstructed(const Entity& entity)
{
    if (m_pathfinder != nullptr)
    {
        m_pathfinder->OnBuildingConstructed(AsSectorBuilding(entity));
    }
}

void SimWorld::OnBuildingRemoved(const Entity& entity)
{
    if (m_pathfinder == nullptr)
    {
        return;
    }
    // A building still waiting in the batch was never stamped: only what its adding counted is
    // taken back. One that leaves while every entity does stays in the sectors, which go next,
    // but gives its footprint back to the maps.
    const SectorBuilding building = AsSectorBuilding(entity);
    // Kept sectors lead to a removal here only while sector removal is suppressed.
    // OnRemoveBuilding tests the same flag and then restores the boxes plainly.
    const Pathfinder::RemovedBuilding removed = m_pathfinder->OnBuildingRemoved(building);
    if (removed == Pathfinder::RB_Unbatched)
    {
        UnstampBuilding(entity);
    }
    else if (removed == Pathfinder::RB_SectorsKept &&
             m_pathfinder->GetRegistry().suppressSectorRemoval)
    {
        OnRemoveBuilding(building);
    }
}

void SimWorld::OnBuildingImpassChanged(Entity& entity)
{
    // The id must lead back to this very object, and it must be an entered building; anything else
    // has no stamp to renew.
    if (GetEntityFromID(entity.GetID()) != &entity || !IsInPathfinding(entity) ||
        !IsBuilding(entity))
    {
        return;
    }
    const auto stamped = m_stampedFlags.find(entity.GetID());
    // No record means the building has not been stamped yet, and its stamp will use the flags of
    // that moment. Equal flags mean the maps already agree.
    if (stamped == m_stampedFlags.end() || stamped->second == GetConstructedImpassFlags(entity))
    {
        return;
    }
    // Leaving has to come first, since AddToPathfinding ignores an entity that is still a member.
    // Entering again makes a new stamp and a new record.
    RemoveFromPathfinding(entity);
    AddToPathfinding(entity);
}

int32_t SimWorld::GetMapPriority(uint32_t entityId) const
{
    const Entity* entity = FindBuilding(entityId);
    // Bits 1 to 5 of the flags, read as a number, are the priority: flags of 0x47 give 6, as bits
    // 0 and 6 are masked off. An unknown id gives 0.
    return entity != nullptr ? (StaticImpassFlags(*entity) & 0x3E) : 0;
}

void SimWorld::OnSectorsExhausted()
{
    const CRCBlockManager* blocks = CRCBlockManager::Instance();
    if (blocks == nullptr)
    {
        return;
    }
    char name[64];
    const uint32_t frame = GetTick();
    std::snprintf(name, sizeof(name), "SyncError_%u", frame);
    // If the current tick's block cannot be dumped, the one before is tried under its own name: at
    // tick 120, SyncError_120 and then SyncError_119. The test for 0 keeps the unsigned
    // subtraction from wrapping.
    if (!blocks->DumpCRCBlock(frame, name) && frame > 0)
    {
        std::snprintf(name, sizeof(name), "SyncError_%u", frame - 1);
        blocks->DumpCRCBlock(frame - 1, name);
    }
}

void SimWorld::Simulate()
{
    if (m_pathfinder != nullptr)
    {
        // Maps that were installed or torn down but not generated are made here, before the step's
        // first use of them.
        if (!m_pathfinder->IsGenerated())
        {
            GeneratePathfinding();
        }
        m_pathfinder->SimulatePre();
    }
    // The grid belongs to the pathfinder and may have been replaced by a new generation, so it is
    // handed over again each step before the entities are simulated.
    m_canBuild.SetOccupancyGrid(m_pathfinder != nullptr ? m_pathfinder->GetSparseGrid() : nullptr);
    World::Simulate();
}

void SimWorld::OnSimulate()
{
    World::OnSimulate();
    if (m_pathfinder != nullptr)
    {
        m_pathfinder->SubmitStatistics();
    }
}

void SimWorld::OnPreDestroyAllEntities()
{
    World::OnPreDestroyAllEntities();
    // The entities are taken out together while they still exist, because removal reads their
    // flags, controllers and footprints.
    RemoveAllFromPathfinding();
}

// The obstacles without dynamics (static objects, which never enter through a controller) are
// stamped before the maps are made, so that the precise map and the sectors are generated
// around them.
void SimWorld::MarkStaticEntities()
{
    if (!m_pathfindingUpdates)
    {
        return;
    }
    PerfBlock timer("");
    timer.Start();
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        if (DynamicsOf(*entity) == nullptr && entity->HasEntityFlag(Entity::EF_PathfindingObstacle))
        {
            // The object is only stamped and not listed as a member; ReEnterAllEntities enters it
            // after the generation.
            m_pathfinder->NotifyImpassChange(PathfinderSetup::H_AddStaticEntity,
                                             AsSectorBuilding(*entity), entity);
        }
    }
    timer.Stop();
    if (Plat::Options::Exist("TimePathfinding"))
    {
        dbTracef("MarkStaticEntities took %f seconds.\n", timer.GetSeconds());
    }
}

void SimWorld::AddToPathfinding(Entity& entity)
{
    // The membership test makes a second call for the same entity do nothing, so its controller is
    // not told twice.
    if (!m_pathfindingUpdates || !entity.HasEntityFlag(Entity::EF_PathfindingObstacle) ||
        m_pathfinder == nullptr || !m_pathfinder->IsGenerated() || IsInPathfinding(entity))
    {
        return;
    }
    if (EntityDynamics* dynamics = DynamicsOf(entity))
    {
        // A building is counted as it enters and carved and stamped once constructed (batched
        // until the first step and while re-marking).
        const BuildingHooksScope told(this);
        if (IsBuilding(entity))
        {
            // Listed before the controller is called, so that hooks set off by that call can find
            // the building by its id.
            m_buildings[entity.GetID()] = &entity;
        }
        entity.GetController()->OnAddToPathfinding();
        m_inPathfinding.Insert(entity.GetID());
        dynamics->OnConstructed();
        return;
    }
    m_pathfinder->NotifyImpassChange(PathfinderSetup::H_AddStaticEntity, AsSectorBuilding(entity),
                                     &entity);
    m_inPathfinding.Insert(entity.GetID());
}

void SimWorld::RemoveFromPathfinding(Entity& entity)
{
    if (m_pathfinder == nullptr || !m_pathfinder->IsGenerated())
    {
        // Without generated maps there are no cells to give back, and only the membership ends.
        m_inPathfinding.Erase(entity.GetID());
        return;
    }
    // While updates are off the maps stay as they are, and so does the membership.
    if (!m_pathfindingUpdates)
    {
        return;
    }
    if (entity.HasEntityFlag(Entity::EF_PathfindingObstacle) && IsInPathfinding(entity))
    {
        if (DynamicsOf(entity) != nullptr)
        {
            const BuildingHooksScope told(this);
            entity.GetController()->OnRemoveFromPathfinding();
            // Dropped only after the controller's call, whose hooks may still look the building up
            // by its id.
            m_buildings.erase(entity.GetID());
            m_stampedFlags.erase(entity.GetID());
        }
        else
        {
            m_pathfinder->NotifyImpassChange(PathfinderSetup::H_RemoveStaticEntity,
                                             AsSectorBuilding(entity), &entity);
        }
    }
    m_inPathfinding.Erase(entity.GetID());
}

void SimWorld::OnAddEntity(Entity& entity)
{
    World::OnAddEntity(entity);
    AddToPathfinding(entity);
}

void SimWorld::OnRemoveEntity(Entity& entity)
{
    // The reverse of OnAddEntity: the maps let go of the entity before the base class does, so
    // their work lies within its stay in the world.
    RemoveFromPathfinding(entity);
    World::OnRemoveEntity(entity);
}

// Brings the maps into line with an entity whose saved state has just been read. One that is no
// longer an obstacle loses its membership, a building without a stamp record gets one from its
// present state, and a building with a record is stamped again only if its flags differ.
void SimWorld::OnRestoreEntity(Entity& entity)
{
    World::OnRestoreEntity(entity);
    if (IsInPathfinding(entity) && !entity.HasEntityFlag(Entity::EF_PathfindingObstacle))
    {
        // The loaded maps never held it: a unit's movement leaves them (a saved one takes its
        // cells back as saved), a building's stamps are left as the maps were loaded.
        if (!IsBuilding(entity) && entity.GetController() != nullptr)
        {
            entity.GetController()->OnRemoveFromPathfinding();
        }
        m_buildings.erase(entity.GetID());
        m_stampedFlags.erase(entity.GetID());
        m_inPathfinding.Erase(entity.GetID());
        return;
    }
    if (!IsInPathfinding(entity) || !IsBuilding(entity))
    {
        return;
    }
    // Loaded maps hold the footprint as it was saved, with the state now read, and the walkable
    // parts of the surface placed again at its saved level.
    if (m_stampedFlags.count(entity.GetID()) == 0)
    {
        m_stampedFlags[entity.GetID()] = GetConstructedImpassFlags(entity);
        RecordWalkableParts(entity.GetID(), GetWalkableStampParts(entity));
        return;
    }
    OnBuildingImpassChanged(entity);
}

void SimWorld::SetTerrain(SimTerrain* terrain)
{
    World::SetTerrain(terrain);
    // The base class must hold the new terrain by now, because the impass map is generated from
    // GetTerrain.
    Initialise();
}

int32_t SimWorld::GetSectorCount() const
{
    return m_pathfinder != nullptr ? m_pathfinder->GetSectorCount() : 0;
}

size_t SimWorld::GetStampedBuildingCount() const
{
    // A building stamped with flags of 0 has a record but is not counted.
    return static_cast<size_t>(std::count_if(m_stampedFlags.begin(), m_stampedFlags.end(),
                                             [](const auto& entry) { return entry.second != 0; }));
}

void SimWorld::GenerateCameraMesh()
{
    m_cameraHeights.Generate(GetCollisionSystem(), GetPlayableWidth(), GetPlayableLength());
    m_debugOverlay = m_cameraHeights.GetDebugGrid();
    if (SimTerrain* terrain = GetTerrain())
    {
        // The terrain is given the address of a member, which is why OnDestroyWorld sets the
        // source back to null.
        terrain->SetDebugOverlaySource(&m_debugOverlay);
    }
}

void SimWorld::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_sectors = keyedCRCEntry::s_dictionary.GetKey("Num Sectors");
    static const Dictionary::Key s_noSectors = keyedCRCEntry::s_dictionary.GetKey("No Sector Map");

    World::GetSyncToken(block);
    if (m_pathfinder != nullptr && m_pathfinder->HasSectorMap())
    {
        AddCRCValue(block, s_sectors, static_cast<uint32_t>(GetSectorCount()));
    }
    else
    {
        // The key carries the meaning and the value is fixed, so a machine without a sector map
        // differs from one that has it, whatever the count.
        AddCRCValue(block, s_noSectors, false);
    }
}

void SimWorld::OnDestroyWorld()
{
    World::OnDestroyWorld();
    // The published table points into the pathfinder, so it is withdrawn before the reset below
    // destroys it.
    UninstallGroundMovementMaps();
    UninstallImpassListener();
    m_pathfinder.reset();
    m_inPathfinding.Clear();
    m_buildings.clear();
    ForgetStamps();
    m_impassMap.Clear();
    m_coverMap.Clear();
    m_canBuildMap.Clear();
    m_canShootMap.Clear();
    if (SimTerrain* terrain = GetTerrain())
    {
        terrain->SetDebugOverlaySource(nullptr);
    }
    // The base version is called by name, because this class's own SetTerrain would run Initialise
    // and build again the maps just cleared.
    World::SetTerrain(nullptr);
}
