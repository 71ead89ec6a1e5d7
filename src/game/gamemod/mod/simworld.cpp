#include "game/gamemod/mod/simworld.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/mod/impassterrain.h"
#include "game/gamemod/mod/simterrain.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

SimWorld::~SimWorld() = default;

void SimWorld::Initialise()
{
    RegenerateImpassMap();
    m_coverMap.CreateEmpty(static_cast<uint32_t>(m_impassMap.GetWidth()),
                           static_cast<uint32_t>(m_impassMap.GetHeight()));
    m_canBuildMap.BuildFromImpassMap(m_impassMap);
    m_canShootMap.BuildFromImpassMap(m_impassMap);
    InstallPathfindingMaps();
    GeneratePathfinding();
    GenerateCameraMesh();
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
    const std::unique_ptr<ImpassTerrain> terrain =
        m_terrain != nullptr ? MakeImpassTerrain(*m_terrain) : nullptr;
    m_impassMap.Generate(GetPlayableWidth(), GetPlayableLength(), terrain.get(), applyOverride);
}

void SimWorld::InstallPathfindingMaps()
{
    m_pathfinder = std::make_unique<Pathfinder>(m_impassMap, GetPathfinderPassMasks());
    m_inPathfinding.clear();
}

void SimWorld::GeneratePathfinding()
{
    if (m_pathfinder == nullptr)
    {
        InstallPathfindingMaps();
    }
    m_pathfinder->Generate();
    ReEnterAllEntities();
}

void SimWorld::ReEnterAllEntities()
{
    m_inPathfinding.clear();
    for (Entity* entity : GetEntitiesInIdOrder())
    {
        AddToPathfinding(*entity);
    }
}

bool SimWorld::IsInPathfinding(const Entity& entity) const
{
    return m_inPathfinding.count(entity.GetID()) != 0;
}

namespace
{
// The impass bits a static obstacle stamps; 0 without the bag.
uint8_t StaticImpassFlags(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const ImpassExtInfo* impass = blueprint != nullptr ? QueryImpassExtInfo(*blueprint) : nullptr;
    return impass != nullptr ? impass->flags : 0;
}

EntityDynamics* DynamicsOf(Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? controller->GetDynamics() : nullptr;
}
}  // namespace

void SimWorld::AddToPathfinding(Entity& entity)
{
    if (!m_pathfindingUpdates || !entity.HasEntityFlag(Entity::EF_PathfindingObstacle) ||
        m_pathfinder == nullptr || !m_pathfinder->IsGenerated() || IsInPathfinding(entity))
    {
        return;
    }
    if (DynamicsOf(entity) != nullptr)
    {
        entity.GetController()->OnAddToPathfinding();
    }
    else if (const uint8_t flags = StaticImpassFlags(entity); flags != 0)
    {
        m_impassMap.StampBox(entity.GetFootprint(), flags, true);
        m_pathfinder->UpdateArea(entity.GetFootprint());
    }
    m_inPathfinding.insert(entity.GetID());
}

void SimWorld::RemoveFromPathfinding(Entity& entity)
{
    if (m_pathfinder == nullptr || !m_pathfinder->IsGenerated())
    {
        m_inPathfinding.erase(entity.GetID());
        return;
    }
    if (!m_pathfindingUpdates)
    {
        return;
    }
    if (entity.HasEntityFlag(Entity::EF_PathfindingObstacle) && IsInPathfinding(entity))
    {
        if (DynamicsOf(entity) != nullptr)
        {
            entity.GetController()->OnRemoveFromPathfinding();
        }
        else if (StaticImpassFlags(entity) != 0)
        {
            m_impassMap.RestoreBox(entity.GetFootprint(), true);
            m_pathfinder->UpdateArea(entity.GetFootprint());
        }
    }
    m_inPathfinding.erase(entity.GetID());
}

void SimWorld::OnAddEntity(Entity& entity)
{
    World::OnAddEntity(entity);
    AddToPathfinding(entity);
}

void SimWorld::OnRemoveEntity(Entity& entity)
{
    RemoveFromPathfinding(entity);
    World::OnRemoveEntity(entity);
}

void SimWorld::SetTerrain(const SimTerrain& terrain)
{
    m_terrain = &terrain;
    SetHeightField(terrain.GetHeightField());
    Initialise();
}

int32_t SimWorld::GetSectorCount() const
{
    return m_pathfinder != nullptr ? m_pathfinder->GetSectorCount() : 0;
}

void SimWorld::GenerateCameraMesh()
{
    m_cameraHeights.Generate(GetCollisionSystem(), GetPlayableWidth(), GetPlayableLength());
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
        AddCRCValue(block, s_noSectors, false);
    }
}

void SimWorld::OnDestroyWorld()
{
    World::OnDestroyWorld();
    m_pathfinder.reset();
    m_inPathfinding.clear();
    m_impassMap.Clear();
    m_coverMap.Clear();
    m_canBuildMap.Clear();
    m_canShootMap.Clear();
    m_terrain = nullptr;
}
