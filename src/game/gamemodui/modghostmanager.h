#pragma once

// Structure ghosts: what the local player keeps seeing of things that are not, or no longer,
// visible as themselves.
//
// - An entity ghost (kind 1) follows another player's ghostable building once the local player
//   has seen it; while the building is hidden in the fog of war a ghost visual stays at its last
//   transform. The visual goes when the building is seen again or, once the building has died,
//   when the fog lifts from its footprint.
// - A planned structure (kind 0) is a building the local player ordered but has not begun; its
//   placement visual stays until the plan is cancelled or turned into construction.
//
// The manager keeps records only; it reads the world through GhostWorld (by entity id, for the
// local player) and shows ghosts through GhostVisualSource, the hook the presentation fills.
// Without a visual source a ghost's visual is a handle of the manager's own, so the records
// alone tell what would be drawn (headless runs and tests).
//
// ModGhostManager runs entirely on the UI thread. NewModGhostManager adds the cancel queue that
// the simulation thread may post to, and the lookups from a ghost visual back to its entity.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/platform/interlockedlist.h"
#include "game/gamemodui/uiobservers.h"

// No player: the owner of an unowned entity, or a manager without local player.
constexpr uint32_t kGhostNoPlayer = 0xFFFFFFFF;

enum GhostKind : int32_t
{
    GK_PlannedStructure = 0,
    GK_Entity = 1,
};

// A 4x3 world transform: three basis rows, then the translation.
struct GhostTransform
{
    std::array<Math::Vector3f, 3> rows{Math::Vector3f{1.0f, 0.0f, 0.0f},
                                       Math::Vector3f{0.0f, 1.0f, 0.0f},
                                       Math::Vector3f{0.0f, 0.0f, 1.0f}};
    Math::Vector3f position;
};

// The same transform with every basis row of length 1 (rows of length 0 stay as they are).
GhostTransform GhostTransformWithUnitScale(const GhostTransform& transform);

// The world as the ghosts need it, asked for the local player. Entity ids of 0 never occur.
class GhostWorld
{
public:
    virtual ~GhostWorld() = default;

    virtual uint32_t CurrentTick() const = 0;
    // Every entity of the world, in the world's order, for catching up at construction.
    virtual std::vector<uint32_t> Entities() const = 0;
    // The entity is spawned and alive.
    virtual bool IsEntityAlive(uint32_t entity) const = 0;
    virtual uint32_t EntityOwner(uint32_t entity) const = 0;  // kGhostNoPlayer when unowned
    virtual uint32_t EntityBlueprint(uint32_t entity) const = 0;
    // The blueprint's UI extension allows ghosts ("ghost_enable").
    virtual bool IsGhostable(uint32_t blueprint) const = 0;
    // A strategic point answers true and gives its extension's capture field.
    virtual bool StrategicPointInfo(uint32_t entity, int32_t& captureInfo) const = 0;
    // In camouflage: a camouflage extension whose state is neither 0 nor 1.
    virtual bool IsCamouflaged(uint32_t entity) const = 0;
    // The local player's fog of war shows the entity (no control-flow log entries).
    virtual bool IsVisibleToLocalPlayer(uint32_t entity) const = 0;
    virtual GhostTransform EntityTransform(uint32_t entity) const = 0;
    // The local player's fog of war shows the blueprint's footprint at the transform.
    virtual bool IsFootprintVisibleToLocalPlayer(uint32_t blueprint,
                                                 const GhostTransform& transform) const = 0;
};

// The presentation's side: makes a ghost visual of an entity and takes visuals back. A visual
// is a non-zero handle; 0 is none.
class GhostVisualSource
{
public:
    virtual ~GhostVisualSource() = default;
    // A copy of the entity's visual at the transform (scale 1), its takeover flag cleared; 0
    // when the entity has nothing to show.
    virtual uint64_t CreateEntityGhostVisual(uint32_t entity, const GhostTransform& transform) = 0;
    // A placement visual handed over as a planned-structure ghost: clear its takeover flag.
    virtual void TakeOverPlannedVisual(uint64_t /*visual*/) {}
    virtual void ReleaseGhostVisual(uint64_t visual) = 0;
};

struct GhostRecord
{
    int32_t kind = GK_Entity;
    uint32_t player = kGhostNoPlayer;  // owner of the entity, or the planning player
    uint32_t blueprint = 0;
    uint64_t visual = 0;       // 0 while no ghost visual is shown
    GhostTransform transform;  // the visual's transform while it has one
    uint32_t entity = 0;       // 0 once the entity is gone
    bool seen = false;
    int32_t pointInfo = 0;  // strategic points: the capture field at the last refresh
};

// A cancelled planned structure, as the choice of the ghost to remove reads it.
struct PlannedGhostQuery
{
    uint32_t player = kGhostNoPlayer;
    uint32_t blueprint = 0;
    Math::Vector3f position;
};

// True when `candidate` is a planned ghost of the query (same player and blueprint, with a
// visual) that is strictly nearer the query position than `best`, or `best` does not match.
bool IsNearerPlannedGhost(const GhostRecord& candidate, const GhostRecord& best,
                          const PlannedGhostQuery& query);
// The nearest matching ghost in [first, last), the earliest among equally near ones; `first`
// when none matches (then it does not match either). `first` when the range is empty.
std::span<const std::unique_ptr<GhostRecord>>::iterator FindNearestPlannedGhost(
    std::span<const std::unique_ptr<GhostRecord>>::iterator first,
    std::span<const std::unique_ptr<GhostRecord>>::iterator last, const PlannedGhostQuery& query);

class ModGhostManager
{
public:
    // `localPlayer` kGhostNoPlayer disables the manager: it catches up with nothing and its
    // updates and cancellations do nothing. With a player it feeds every entity of the world to
    // OnEntityAdded with the entity's owner. `visuals` may be null (records only).
    ModGhostManager(const GhostWorld& world, uint32_t localPlayer, GhostVisualSource* visuals);
    virtual ~ModGhostManager();
    ModGhostManager(const ModGhostManager&) = delete;
    ModGhostManager& operator=(const ModGhostManager&) = delete;

    // Player observation: an entity now belongs to `player`; an entity left `player`.
    void OnEntityAdded(uint32_t player, uint32_t entity);
    void OnEntityRemoved(uint32_t player, uint32_t entity);
    // The entity is destroyed: its ghost forgets it but stays.
    void OnEntityDestroyed(uint32_t entity);

    // A planned structure of the local player, shown by its placement visual (non-zero) at the
    // transform; other players' plans are ignored.
    void AddPlannedStructure(uint32_t player, uint32_t blueprint, uint64_t visual,
                             const GhostTransform& transform);
    // Removes the local player's planned ghost of the blueprint nearest to the position;
    // nothing when none matches or the player is another.
    void OnPlannedStructureCancel(uint32_t player, uint32_t blueprint,
                                  const Math::Vector3f& position);

    // Once per frame.
    virtual void Update();

    // Spotting: on from the first update at least one tick after the call; off at once.
    void EnableSpotting();
    void DisableSpotting();

    uint32_t GetLocalPlayer() const { return m_localPlayer; }
    bool IsSpotting() const { return m_spotting; }
    bool IsSpottingPending() const { return m_spottingPending; }
    uint32_t GetSpottingTick() const { return m_spottingTick; }
    std::span<const std::unique_ptr<GhostRecord>> GetGhosts() const { return m_ghosts; }
    const GhostRecord* FindGhostByEntity(uint32_t entity) const;
    const GhostRecord* FindGhostByVisual(uint64_t visual) const;
    // The entity of the ghost shown by the visual; 0 when the visual is no ghost's.
    uint32_t GetGhostEntity(uint64_t visual) const;
    const GhostRecord* GetLastFound() const { return m_lastFound; }

private:
    GhostRecord* CreateEntityGhost(uint32_t owner, uint32_t entity);
    bool ShouldRemove(GhostRecord& ghost);
    void RemoveGhostAt(size_t index);
    void ReleaseVisual(GhostRecord& ghost);
    uint64_t MakeEntityVisual(uint32_t entity, const GhostTransform& transform);

    const GhostWorld& m_world;
    uint32_t m_localPlayer;
    GhostVisualSource* m_visuals;
    std::vector<std::unique_ptr<GhostRecord>> m_ghosts;
    std::unordered_map<uint64_t, GhostRecord*> m_byVisual;
    std::unordered_map<uint32_t, GhostRecord*> m_byEntity;
    GhostRecord* m_lastFound = nullptr;
    bool m_spotting = true;
    bool m_spottingPending = false;
    uint32_t m_spottingTick = 0;
    uint64_t m_nextOwnVisual = 1;  // handles given out without a visual source
};

// The manager fed from the UI side: planned-structure cancellations may come from any thread
// and are carried out at the start of the next update, in the order they were posted.
class NewModGhostManager final : public ModGhostManager
{
public:
    using ModGhostManager::ModGhostManager;
    ~NewModGhostManager() override;

    // Any thread. Only the local player's cancellations are queued.
    void QueuePlannedStructureCancel(uint32_t player, uint32_t blueprint,
                                     const Math::Vector3f& position);
    int32_t GetQueuedCancelCount() const { return m_queuedCount.load(); }

    void Update() override;

private:
    struct CancelItem : Plat::InterlockedList::Item
    {
        uint32_t player = kGhostNoPlayer;
        uint32_t blueprint = 0;
        Math::Vector3f position;
    };

    Plat::InterlockedList m_cancelQueue;  // pushed from any thread, flushed by Update
    std::atomic<int32_t> m_queuedCount{0};
};

class Entity;
class ModPlayer;
class PropertyBagGroup;
class UIWorld;
class World;

// The ghosts' questions answered by the game world for the local player: entities are looked up
// by id afresh; fog-of-war queries leave no entries in the control-flow log. Main thread,
// between simulation steps.
class GameGhostWorld final : public GhostWorld
{
public:
    // `localPlayer` is null for an observer: nothing is visible to no one.
    GameGhostWorld(const World& world, const ModPlayer* localPlayer);

    uint32_t CurrentTick() const override;
    std::vector<uint32_t> Entities() const override;
    bool IsEntityAlive(uint32_t entity) const override;
    uint32_t EntityOwner(uint32_t entity) const override;
    uint32_t EntityBlueprint(uint32_t entity) const override;
    bool IsGhostable(uint32_t blueprint) const override;
    bool StrategicPointInfo(uint32_t entity, int32_t& captureInfo) const override;
    bool IsCamouflaged(uint32_t entity) const override;
    bool IsVisibleToLocalPlayer(uint32_t entity) const override;
    GhostTransform EntityTransform(uint32_t entity) const override;
    bool IsFootprintVisibleToLocalPlayer(uint32_t blueprint,
                                         const GhostTransform& transform) const override;

private:
    const Entity* FindEntity(uint32_t id) const;
    // Blueprints met through EntityBlueprint, else the entity blueprints of the group manager.
    const PropertyBagGroup* FindBlueprint(uint32_t id) const;

    const World& m_world;
    const ModPlayer* m_localPlayer;
    mutable std::unordered_map<uint32_t, const PropertyBagGroup*> m_blueprints;
};

// The ghosts' visuals in the presentation: each one a visual of its own (an id of no entity)
// showing the structure's art, made and destroyed through the animator dispatch, so that the
// visuals appear with the next frame's presentation records. Main thread.
class GameGhostVisuals final : public GhostVisualSource
{
public:
    explicit GameGhostVisuals(const World& world);

    // A visual of the entity's art at the transform; 0 when the entity or its art is unknown.
    uint64_t CreateEntityGhostVisual(uint32_t entity, const GhostTransform& transform) override;
    void ReleaseGhostVisual(uint64_t visual) override;
    // A visual of the art at the transform (a planned structure's); never 0.
    static uint64_t CreatePlannedVisual(const std::string& art, const GhostTransform& transform);

private:
    const World& m_world;
};

// What the interface's mirror learns of entities after the ghost manager's start: each entity
// that joins the mirror is offered to the manager as an entity of its owner, each that leaves
// it as destroyed. The mirror reports while it synchronises, which may overlap a step, so the
// reports wait for Flush, which the interface calls between steps before the manager's update.
// Main thread.
class GhostMirrorFeed final : public IUIWorldObserver
{
public:
    GhostMirrorFeed(ModGhostManager& ghosts, UIWorld& mirror);
    ~GhostMirrorFeed() override;
    GhostMirrorFeed(const GhostMirrorFeed&) = delete;
    GhostMirrorFeed& operator=(const GhostMirrorFeed&) = delete;

    void OnUIEntityAdded(UIEntity* entity) override;
    void OnUIEntityRemoved(UIEntity* entity) override;
    // Hands the reports to the manager in their order; the number handed.
    size_t Flush();
    size_t GetPendingCount() const { return m_pending.size(); }

private:
    struct Report
    {
        bool added = false;
        uint32_t player = kGhostNoPlayer;
        uint32_t entity = 0;
    };

    ModGhostManager& m_ghosts;
    UIWorld& m_mirror;
    std::vector<Report> m_pending;
};

// A structure the scripts planned: kept as a planned ghost, with a visual of its art, only
// when `owner` is the manager's local player; true when it was kept.
bool AddScriptedPlannedStructure(ModGhostManager& ghosts, uint32_t owner, uint32_t blueprint,
                                 const std::string& art, const Math::Matrix43f& transform);

// The transform as a 4x3 matrix.
Math::Matrix43f GhostTransformToMatrix(const GhostTransform& transform);
GhostTransform GhostTransformFromMatrix(const Math::Matrix43f& transform);
