#pragma once

// The movement and pathfinding world under the game's world, in its least form until the
// movement subsystem arrives: an impass map of open land over the play area, the terrain
// cover, can-build and can-shoot maps over its cells, a pathfinder that answers straight
// paths, one pathfinding sector for the whole map, and the camera's height field over the
// terrain. Its sync section holds the sector count ("Num Sectors").

#include <cstdint>
#include <memory>

#include "engine/corvane/world.h"
#include "game/gamemod/mod/cameraheightfield.h"
#include "game/gamemod/mod/canbuildmap.h"
#include "game/gamemod/mod/canshootmap.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/terraincovermap.h"

class SimTerrain;

class SimWorld : public World
{
public:
    SimWorld() = default;
    ~SimWorld() override;

    // Builds the impass map over the play area, the other maps from it, the pathfinder over
    // them and the camera's height field. Called once the terrain exists.
    virtual void Initialise();
    // The terrain's heights become the world's height field and play area; then Initialise.
    // The terrain must outlive the world's teardown (OnDestroyWorld).
    void SetTerrain(const SimTerrain& terrain);
    // Null before SetTerrain and after the teardown.
    const SimTerrain* GetTerrain() const { return m_terrain; }

    // The impass map
    ImpassMap& GetImpassMap() { return m_impassMap; }
    const ImpassMap& GetImpassMap() const { return m_impassMap; }
    int32_t GetImpassWidth() const { return m_impassMap.GetWidth(); }
    int32_t GetImpassHeight() const { return m_impassMap.GetHeight(); }
    uint8_t GetImpassCell(int32_t x, int32_t y) const { return m_impassMap.GetCell(x, y); }
    // The impass map anew over the play area from the terrain (flat dry land without one) and
    // the pathfinding tuning, with the scenario's override layer unless told otherwise.
    void RegenerateImpassMap();
    void RegenerateImpassMap(bool applyOverride);

    // The maps over the impass map's cells
    TerrainCoverMap& GetTerrainCoverMap() { return m_coverMap; }
    const TerrainCoverMap& GetTerrainCoverMap() const { return m_coverMap; }
    CanBuildMap& GetCanBuildMap() { return m_canBuildMap; }
    const CanBuildMap& GetCanBuildMap() const { return m_canBuildMap; }
    CanShootMap& GetCanShootMap() { return m_canShootMap; }
    const CanShootMap& GetCanShootMap() const { return m_canShootMap; }

    // Null before Initialise.
    Pathfinder* GetPathfinder() { return m_pathfinder.get(); }
    const Pathfinder* GetPathfinder() const { return m_pathfinder.get(); }
    // A new pathfinder over the impass map as it is now; its maps still to be generated or
    // loaded.
    void InstallPathfindingMaps();
    int32_t GetSectorCount() const;

    // The camera's height field; rebuilt on request from the terrain as it is now.
    const CameraHeightField& GetCameraHeightField() const { return m_cameraHeights; }
    void GenerateCameraMesh();

    // World: the core's token, then "Num Sectors".
    void GetSyncToken(CRCBlock& block) const override;
    // The pathfinder, the maps and the terrain go with the world.
    void OnDestroyWorld() override;

private:
    ImpassMap m_impassMap;
    TerrainCoverMap m_coverMap;
    CanBuildMap m_canBuildMap;
    CanShootMap m_canShootMap;
    std::unique_ptr<Pathfinder> m_pathfinder;
    CameraHeightField m_cameraHeights;
    const SimTerrain* m_terrain = nullptr;
};
