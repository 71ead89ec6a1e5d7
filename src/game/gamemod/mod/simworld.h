#pragma once

// The movement and pathfinding world under the game's world: the impass map generated from the
// terrain, the terrain cover, can-build and can-shoot maps over its cells, the pathfinder with
// its precise map and occupancy grids (its paths are still straight lines, there is no sector
// map yet), and the camera's height field over the terrain. Entities enter and leave the
// pathfinding maps only through AddToPathfinding and RemoveFromPathfinding: one with dynamics
// through its controller, a static obstacle (no dynamics) by stamping its impass bits over its
// footprint. Its sync section holds "No Sector Map" until the sector map exists.

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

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
    // The impass bits each pass type of the pathfinder may use, in pass-type order.
    virtual std::vector<uint8_t> GetPathfinderPassMasks() const { return {ImpassMap::kLand}; }

    // Pathfinding membership (nothing happens while updates are off, for an entity that is not
    // an obstacle, before the maps are generated, or twice). Removing before the maps exist only
    // forgets the entity.
    void AddToPathfinding(Entity& entity);
    void RemoveFromPathfinding(Entity& entity);
    bool IsInPathfinding(const Entity& entity) const;
    void SetPathfindingUpdatesEnabled(bool enabled) { m_pathfindingUpdates = enabled; }
    bool ArePathfindingUpdatesEnabled() const { return m_pathfindingUpdates; }
    // Every entity again, in id order, after the maps were generated anew.
    void ReEnterAllEntities();
    // Generates the pathfinder's maps and enters the entities.
    void GeneratePathfinding();

    // The camera's height field; rebuilt on request from the terrain as it is now.
    const CameraHeightField& GetCameraHeightField() const { return m_cameraHeights; }
    void GenerateCameraMesh();

    // World: the core's token, then "Num Sectors" with a sector map, else "No Sector Map".
    void GetSyncToken(CRCBlock& block) const override;
    void OnAddEntity(Entity& entity) override;
    void OnRemoveEntity(Entity& entity) override;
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
    std::set<uint32_t> m_inPathfinding;  // entity ids
    bool m_pathfindingUpdates = true;
};
