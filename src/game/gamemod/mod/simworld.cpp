#include "game/gamemod/mod/simworld.h"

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
    m_pathfinder->Generate();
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
    m_pathfinder = std::make_unique<Pathfinder>(m_impassMap);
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

    World::GetSyncToken(block);
    AddCRCValue(block, s_sectors, GetSectorCount());
}

void SimWorld::OnDestroyWorld()
{
    World::OnDestroyWorld();
    m_pathfinder.reset();
    m_impassMap.Clear();
    m_coverMap.Clear();
    m_canBuildMap.Clear();
    m_canShootMap.Clear();
    m_terrain = nullptr;
}
