#pragma once

// The movement and pathfinding world under the game's world: the impass map generated from the
// terrain, the terrain cover, can-build and can-shoot maps over its cells, the pathfinder with
// its precise map, path sector map and occupancy grids (installed for ground movement once
// generated or loaded), and the camera's height field over the terrain. Entities enter and leave
// the pathfinding maps only through AddToPathfinding and RemoveFromPathfinding: one with dynamics
// through its controller, a building (building dynamics, which tell this world while it enters or
// removes them) also as a building of the sector map, whose notifications stamp and restore its
// footprint in the impass, can-build and can-shoot maps, and a static obstacle (no dynamics) by
// stamping its impass bits over its footprint. An unfinished building (its impassability not yet
// final) lets medium and heavy crushers through; it is stamped again once it is final. Its sync
// section holds "Num Sectors" once the sector map exists, else "No Sector Map".

#include <cstdint>
#include <functional>
#include <map>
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
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/simbase/pathfinding/canbuildfunctor.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellbytes.h"

class SimTerrain;

class SimWorld : public World,
                 private Pathfinder::IBuildingHooks,
                 private BuildingDynamics::IHooks,
                 private BuildingDynamics::IImpassListener,
                 private GroundMovementMaps::IStaticObstacles
{
public:
    SimWorld() = default;
    ~SimWorld() override;

    // Builds the impass map over the play area, the other maps from it, the pathfinder over
    // them and the camera's height field. Called once the terrain exists.
    virtual void Initialise();
    // The terrain becomes the world's (World::SetTerrain), then Initialise, which also hands
    // the terrain the camera's height field as its debug overlay. The terrain must outlive the
    // world's teardown (OnDestroyWorld), which lets go of it.
    void SetTerrain(SimTerrain* terrain) override;
    // Around a read of world data that brings the world's saved maps (its path sector map
    // among them): the next Initialise generates the pathfinding without a sector map, and
    // the end of the read generates the maps anew only when none was read.
    void BeginSavedMapsRead() { m_savedMapsExpected = true; }
    void EndSavedMapsRead();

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
    // For the match summary: the footprints building dynamics stamped into the maps (a building
    // stamped again once its impassability is final counts again), and the buildings whose
    // footprint stands in the maps now.
    uint32_t GetBuildingStampCount() const { return m_buildingStamps; }
    size_t GetStampedBuildingCount() const;
    // The entities without dynamics whose impass bits stand in the maps (static obstacles).
    size_t GetStaticObstacleCount() const;
    // The impass bits each pass type of the pathfinder may use, in pass-type order.
    virtual std::vector<uint8_t> GetPathfinderPassMasks() const { return {ImpassMap::kLand}; }

    // Pathfinding membership (nothing happens while updates are off, for an entity that is not
    // an obstacle, before the maps are generated, or twice). Removing before the maps exist only
    // forgets the entity.
    void AddToPathfinding(Entity& entity);
    void RemoveFromPathfinding(Entity& entity) override;
    // A spawned entity, or one that is an obstacle again (a unit out of its hold), enters the
    // maps as AddToPathfinding does: nothing for one that is in them already.
    void CheckPathfinding(Entity& entity) override { AddToPathfinding(entity); }
    bool IsInPathfinding(const Entity& entity) const override;
    void SetPathfindingUpdatesEnabled(bool enabled) { m_pathfindingUpdates = enabled; }
    bool ArePathfindingUpdatesEnabled() const override { return m_pathfindingUpdates; }
    // A building of this world in pathfinding whose impassability changed leaves the maps and
    // enters them again, so its footprint is stamped anew; one still waiting in the batch, or
    // standing in loaded maps as they were saved, has nothing to redo. The newest world with a
    // pathfinder is told.
    void OnBuildingImpassChanged(Entity& entity) override;
    // What a building's footprint stamps into the impass map: its impass bits, without the
    // medium and heavy crusher bits while its impassability is not final.
    static uint8_t GetConstructedImpassFlags(const Entity& entity);
    // Every entity again, in id order, after the maps were generated anew. Can-build and
    // can-shoot counts that came from a file already hold the saved buildings: they are rebuilt
    // from the impass map first, so no building counts twice.
    void ReEnterAllEntities();
    // Who is in pathfinding. A new pathfinder that loads maps saved with these entities in them
    // takes them over as they are (nothing is stamped again), so they can still leave.
    // Entity ids in ascending order, with a membership test of one look-up: the sync token asks
    // it of every entity each frame. Ids below kFlatLimit are also kept as bits by id.
    class PathfindingIds
    {
    public:
        static constexpr uint32_t kFlatLimit = 1u << 20;

        bool Contains(uint32_t id) const
        {
            return id < kFlatLimit ? id < m_bits.size() && m_bits[id] : m_ids.count(id) != 0;
        }
        void Insert(uint32_t id);
        void Erase(uint32_t id);
        void Clear();
        std::set<uint32_t>::const_iterator begin() const { return m_ids.begin(); }
        std::set<uint32_t>::const_iterator end() const { return m_ids.end(); }

    private:
        std::set<uint32_t> m_ids;
        std::vector<bool> m_bits;  // by id, below kFlatLimit
    };
    struct PathfindingMembers
    {
        PathfindingIds entities;
        std::map<uint32_t, const Entity*> buildings;  // by id
    };
    PathfindingMembers TakePathfindingMembers();
    void RestorePathfindingMembers(PathfindingMembers members);
    // The maps the members stood in are gone: their buildings' dynamics forget them without
    // telling anyone, so that entering new maps constructs them there.
    void ForgetPathfindingMembers(PathfindingMembers members);
    // Generates the pathfinder's maps (torn down first when they exist) and enters the
    // entities. Throws std::runtime_error (Pathfinder::kOutOfSectors) when the map cannot be cut
    // into sectors.
    void GeneratePathfinding();
    // The obstacles without dynamics (static objects) go onto the impass map in id order,
    // before the maps are generated ("MarkStaticEntities took %f seconds.\n" with
    // "TimePathfinding").
    void MarkStaticEntities();
    // Every entity leaves the pathfinding maps in id order (the sectors are not updated for the
    // buildings, unless "pf_invalidate_test" is given, and are cleared at the end; the
    // buildings' footprints are given back to the impass, can-build and can-shoot maps).
    void RemoveAllFromPathfinding();
    // RemoveAllFromPathfinding, then the pathfinder lets its maps go: ground movement sees open
    // land until they are generated or loaded again.
    void TearDownPathfinding();
    // Ground movement reads this world's maps from now on (after they were generated or
    // loaded); a new pathfinder or the teardown takes them back.
    void InstallGroundMovementMaps();

    // Buildings in the maps
    // A building placed on the map (before it is constructed): its footprint counts in the
    // can-shoot map (when it blocks shots) and the can-build map (when its impass bits bar
    // building, grown by its structure's extra test footprint).
    void NotifyAddBuilding(const Entity& entity);
    // The ghost of a building: its impass bits are stamped over its footprint.
    void PreviewBuilding(const Entity& entity);
    // The footprint an entity blocks shots with; false when it blocks none (no line-of-sight
    // flag or not a pathfinding obstacle).
    bool GetShotBlocker(const Entity& entity, ShotBlocker& blocker) const;
    // The buildings in pathfinding, by id: the shot blockers among them are what the can-shoot
    // map counts.
    const std::map<uint32_t, const Entity*>& GetBuildingsInPathfinding() const
    {
        return m_buildings;
    }

    // The camera's height field; rebuilt on request from the terrain as it is now.
    const CameraHeightField& GetCameraHeightField() const { return m_cameraHeights; }
    void GenerateCameraMesh();

    // The pathfinder's step set-up (its maps generated first when there are none), then the
    // core's step.
    void Simulate() override;
    // The step's pathfinding statistics.
    void OnSimulate() override;

    // World: the core's token, then "Num Sectors" with a sector map, else "No Sector Map".
    void GetSyncToken(CRCBlock& block) const override;
    void OnAddEntity(Entity& entity) override;
    void OnRemoveEntity(Entity& entity) override;
    // After a saved game's controllers were read: a building the maps were generated for
    // before its construction state was read is stamped again when that state differs. An
    // entity that entered the maps as it was made but was read back as no obstacle (saved out
    // of them: a death or a hold took it out) leaves them again.
    void OnRestoreEntity(Entity& entity) override;
    // The entities leave the pathfinding maps at once before they are destroyed (the maps stay
    // until the world goes).
    void OnPreDestroyAllEntities() override;
    // The pathfinder, the maps and the terrain go with the world.
    void OnDestroyWorld() override;

private:
    // GeneratePathfinding, with or without the sector map.
    void GeneratePathfinding(bool withSectors);
    void UninstallGroundMovementMaps();
    void UninstallImpassListener();

    // Pathfinder::IBuildingHooks
    void OnConstructBuilding(const SectorBuilding& building) override;
    void OnRemoveBuilding(const SectorBuilding& building) override;
    int32_t GetMapPriority(uint32_t entityId) const override;
    void OnSectorsExhausted() override;
    // The can-build footprint of a building; false when it does not bar building.
    bool GetBuildFootprint(const Entity& entity, Math::OBB2f& box) const;
    // A building in pathfinding by id (else the world's entity of that id), or null.
    const Entity* FindBuilding(uint32_t id) const;
    // Its impass bits; those of an entity without the bag for one without them.
    uint8_t GetBuildingImpassFlags(uint32_t entityId) const;
    // Takes back what NotifyAddBuilding counted.
    void UnstampBuilding(const Entity& entity);

    // BuildingDynamics::IHooks. The maps loaded with buildings in them take their members
    // over as they stand and never enter them again, so no building that enters is skipped.
    bool SkipNextPreStep() const override { return false; }
    void OnAddBuildingImpass(const Entity& entity) override;
    void OnBuildingConstructed(const Entity& entity) override;
    void OnBuildingRemoved(const Entity& entity) override;

    // GroundMovementMaps::IStaticObstacles: the entities in pathfinding without dynamics that
    // stamp impass bits, a line crossing one's footprint from outside it to outside it.
    bool LineCrossesStaticObstacle(const Math::Vector2f& from,
                                   const Math::Vector2f& to) const override;

    // The pathfinder's set-up hooks this world answers besides the building hooks: a building
    // placed, the ghost of one, a static obstacle entering and leaving the maps. Each is given
    // the entity, or finds it by id.
    class SetupHook final : public pathmap::NotifyImpassChange
    {
    public:
        using Answer = void (SimWorld::*)(const Entity& entity);
        SetupHook(SimWorld& world, Answer answer) : m_world(world), m_answer(answer) {}
        void Notify(const SectorBuilding& footprint, const Entity* entity) override;

    private:
        SimWorld& m_world;
        Answer m_answer;
    };
    void StampPreview(const Entity& entity);
    // An object with a walkable surface whose edges bar movement ("impassable_edges", and its
    // walkable-surface extension): the footprint is stamped blocked for all, then each current
    // part of the surface, its long edges drawn in and its ends drawn out by 1/sqrt 2 (the other
    // way round with "impassable_short_edge_override"), with the object's impass bits, and the
    // parts take the surface's cover type in the terrain cover map.
    // Returns the part boxes it stamped (they may reach past the footprint).
    using WalkableStamp = std::function<void(const Math::OBB2f& box, uint8_t value)>;
    std::vector<Math::OBB2f> StampWalkableSurface(const Entity& entity,
                                                  const Math::OBB2f& footprint,
                                                  const WalkableStamp& stamp);
    // The current parts of the entity's walkable surface as StampWalkableSurface stamps them;
    // none without a surface whose edges bar movement.
    static std::vector<Math::OBB2f> GetWalkableStampParts(const Entity& entity);
    // Keeps the parts a building stamped (none: forgets its entry).
    void RecordWalkableParts(uint32_t id, std::vector<Math::OBB2f> parts);
    void ForgetStamps();
    void StampStaticEntity(const Entity& entity);
    void RestoreStaticEntity(const Entity& entity);
    // Fills the new pathfinder's set-up with this world's hooks and can-build test.
    void FillPathfinderSetup();

    ImpassMap m_impassMap;
    TerrainCoverMap m_coverMap;
    CanBuildMap m_canBuildMap;
    // The can-build test of the set-up; it reads the occupancy grid as each step begins.
    CanBuildFunctor m_canBuild{m_canBuildMap.GetGrid()};
    SetupHook m_addBuildingHook{*this, &SimWorld::NotifyAddBuilding};
    SetupHook m_previewBuildingHook{*this, &SimWorld::StampPreview};
    SetupHook m_addStaticHook{*this, &SimWorld::StampStaticEntity};
    SetupHook m_removeStaticHook{*this, &SimWorld::RestoreStaticEntity};
    CanShootMap m_canShootMap;
    std::unique_ptr<Pathfinder> m_pathfinder;
    GroundMovementMaps m_groundMaps;
    // The cover map's cells as ground movement reads them (off the map: no cover).
    ByteGridCells m_groundCover{m_coverMap.GetGrid(), TerrainCoverMap::kNone};
    CameraHeightField m_cameraHeights;
    SimTerrainDebugOverlaySource m_debugOverlay;  // the camera's height field, for the terrain
    PathfindingIds m_inPathfinding;
    std::map<uint32_t, const Entity*> m_buildings;  // buildings in pathfinding, by id
    // The impass bits each building's footprint was stamped with, by id; none while it waits
    // in the batch or stands in loaded maps until its saved state is restored.
    std::map<uint32_t, uint8_t> m_stampedFlags;
    // The walkable parts each building stamped, by id, so that its removal gives back every
    // cell they changed, past its footprint too.
    std::map<uint32_t, std::vector<Math::OBB2f>> m_walkableParts;
    uint32_t m_buildingStamps = 0;
    bool m_pathfindingUpdates = true;
    bool m_savedMapsExpected = false;  // BeginSavedMapsRead, until the next Initialise
};
