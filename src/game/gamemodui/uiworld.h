#pragma once

// The in-game interface's own copy of the simulation: one UIEntity for every simulation entity
// that has a visual, one UISquad for every squad, one UIPlayer for every player. The interface
// reads the mirror, never the live simulation, so that the two may run on different threads.
//
// Two channels feed it:
//  - structural changes (made, removed, owner, squad membership, actor swap) become records that
//    UIWorld::SimAccess writes on the stepping thread into the current one of two lists
//    (UIWorldSync) and that SyncFromSimulation replays on the main thread after the session
//    swapped the lists (SwapSyncBuffers, while no step runs);
//  - per-step state is captured on the stepping thread into one of three snapshot slots of each
//    mirrored object (PublishSimulationState) and read from another (TripleBufferIndex).
// Positions are not mirrored: they come from the visuals. Nothing here is saved or enters the
// sync token. The entity lock and the squad lock are never held together.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "engine/base/observable.h"
#include "engine/corvane/entity/ientityobserver.h"
#include "engine/corvane/entity/iworldentityobserver.h"
#include "engine/corvane/squad/isquadobserver.h"
#include "engine/platform/recursivemutex.h"
#include "engine/util/statgraph.h"
#include "game/gamemod/mod/imodplayerobserver.h"
#include "game/gamemod/mod/uiworld.h"
#include "game/gamemodui/triplebufferindex.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiobservers.h"
#include "game/gamemodui/uiplayer.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiworldsync.h"

class Entity;
class ModPlayer;
class ModWorld;
class Squad;
class Visual;
class WorldFOW;

// A copy of the world's fog-of-war grid, refreshed with every snapshot (simulation side).
class UIFogGridCopy
{
public:
    void CopyFrom(const WorldFOW& grid);
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    // 0 outside the grid.
    uint32_t GetCell(uint32_t x, uint32_t y) const;
    const std::vector<uint32_t>& GetCells() const { return m_cells; }

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint32_t> m_cells;
};

// The snapshot channel: the slot manager, the grid copy and the two statistics channels.
struct UIWorldSnapshotState
{
    UIWorldSnapshotState();
    ~UIWorldSnapshotState();
    UIWorldSnapshotState(const UIWorldSnapshotState&) = delete;
    UIWorldSnapshotState& operator=(const UIWorldSnapshotState&) = delete;

    TripleBufferIndex slots;
    std::unique_ptr<UIFogGridCopy> fogGrid;
    // Guards the grid copy's cells and the players' fog views, which the simulation side
    // refreshes with every snapshot; readers take it too (UIWorld::GetFogLock).
    Plat::RecursiveMutex fogLock;
    StatGraph::Handle entityUpdatesChannel;
    StatGraph::Handle squadUpdatesChannel;
};

// The mirror's tables, by simulation id. Committed tables change on the main thread only
// (replay and commit); readers on other threads take the entity (squad) lock.
class UIWorldLookup : public VisualObserver
{
public:
    using EntityTable = std::map<uint32_t, std::unique_ptr<UIEntity>>;
    using SquadTable = std::map<uint32_t, std::unique_ptr<UISquad>>;

    using DecoratedTable = std::map<uint32_t, UIEntity*>;  // views into the committed table

    // A view of a table with its lock held until the view goes.
    template <class Table>
    class Locked
    {
    public:
        Locked(Plat::RecursiveMutex& lock, const Table& table) : m_lock(lock), m_table(table) {}
        const Table& Get() const { return m_table; }
        const Table* operator->() const { return &m_table; }

    private:
        std::lock_guard<Plat::RecursiveMutex> m_lock;
        const Table& m_table;
    };
    using LockedEntities = Locked<EntityTable>;
    using LockedDecoratedEntities = Locked<DecoratedTable>;

    explicit UIWorldLookup(ast::Observable<IUIWorldObserver>& observers);
    ~UIWorldLookup() override;
    UIWorldLookup(const UIWorldLookup&) = delete;
    UIWorldLookup& operator=(const UIWorldLookup&) = delete;

    // Committed objects only; null when absent.
    UIEntity* FindUIEntity(uint32_t entityID) const;
    UISquad* FindUISquad(uint32_t squadID) const;
    UIPlayer* FindUIPlayer(uint32_t playerID) const;
    // Committed, then pending (the replay's view).
    UIEntity* FindAnyEntity(uint32_t entityID) const;
    UISquad* FindAnySquad(uint32_t squadID) const;
    UIEntity* FindPendingEntity(uint32_t entityID) const;

    LockedEntities LockUIEntities() { return {m_entityLock, m_entities}; }
    LockedDecoratedEntities LockDecoratedUIEntities() { return {m_entityLock, m_decorated}; }
    // The tables themselves, for a caller that holds the lock.
    const EntityTable& GetEntities() const { return m_entities; }
    Plat::RecursiveMutex& GetEntityLock() { return m_entityLock; }
    Plat::RecursiveMutex& GetSquadLock() { return m_squadLock; }
    const SquadTable& GetSquads() const { return m_squads; }
    const std::vector<std::unique_ptr<UIPlayer>>& GetPlayers() const { return m_players; }

    // The visual registered for an id, replacing an earlier one (main thread).
    void RegisterVisual(uint32_t entityID, Visual* visual);
    // Takes the registered visual out of the table; null when none.
    Visual* ClaimVisual(uint32_t entityID);
    // Looks without taking.
    Visual* FindRegisteredVisual(uint32_t entityID);
    // A registered visual destroyed before it was claimed leaves the table.
    void OnVisualDestroyed(Visual* visual) override;

    // The replay's operations (main thread).
    void AddPlayer(std::unique_ptr<UIPlayer> player);
    void ReservePlayers(size_t count) { m_players.reserve(count); }
    void AddPendingEntity(std::unique_ptr<UIEntity> entity);
    void AddPendingSquad(std::unique_ptr<UISquad> squad);
    // Deletes the entity (committed, pending or decorated); false when there is none.
    bool RemoveEntity(uint32_t entityID);
    bool RemoveSquad(uint32_t squadID);
    // Moves the pending objects into the committed tables.
    void Commit();
    // Deletes every object, clearing links first, and empties every table.
    void Clear();

    ast::Observable<IUIWorldObserver>& GetObservers() { return m_observers; }

    // Records that named an id the mirror never saw (or no longer has).
    void CountDropped() { m_dropped.fetch_add(1, std::memory_order_relaxed); }
    uint64_t GetDroppedCount() const { return m_dropped.load(std::memory_order_relaxed); }

    size_t GetEntityCount() const;
    size_t GetSquadCount() const;
    size_t GetPlayerCount() const { return m_players.size(); }

private:
    void DeleteEntity(std::unique_ptr<UIEntity> entity);
    void DeleteSquad(std::unique_ptr<UISquad> squad);

    ast::Observable<IUIWorldObserver>& m_observers;
    mutable Plat::RecursiveMutex m_entityLock;
    mutable Plat::RecursiveMutex m_squadLock;
    std::vector<std::unique_ptr<UIPlayer>> m_players;
    EntityTable m_entities;
    SquadTable m_squads;
    DecoratedTable m_decorated;
    EntityTable m_pendingEntities;
    SquadTable m_pendingSquads;
    std::vector<std::pair<uint32_t, Visual*>> m_visuals;
    bool m_visualsDirty = false;
    std::atomic<uint64_t> m_dropped{0};
};

class UIWorld : public UIWorldInterface, public ast::Observable<IUIWorldObserver>
{
public:
    // The simulation side: observes the world, its players, entities and squads and turns every
    // structural change into a record; captures the per-step states.
    class SimAccess : public IModPlayerObserver,
                      public IEntityObserver,
                      public ISquadObserver,
                      public IWorldEntityObserver
    {
    public:
        explicit SimAccess(UIWorldSync& sync) : m_sync(sync) {}
        ~SimAccess() override = default;
        SimAccess(const SimAccess&) = delete;
        SimAccess& operator=(const SimAccess&) = delete;

        void SetWorld(ModWorld* world) { m_world = world; }
        ModWorld* GetWorld() const { return m_world; }

        // IModPlayerObserver
        void OnEntityAdded(ModPlayer& player, Entity& entity) override;
        void OnEntityRemoved(ModPlayer& player, Entity& entity) override;
        void OnSquadAdded(ModPlayer& player, Squad& squad) override;
        void OnSquadRemoved(ModPlayer& player, Squad& squad) override;
        void OnSquadOwnerChanged(ModPlayer& player, Squad& squad) override;
        // IEntityObserver
        void EntityDestroy(Entity& entity) override;
        void EntityFlagChange(Entity& entity, uint32_t changedFlags) override;
        // ISquadObserver
        void SquadDestroy(Squad& squad) override;
        void SquadEntityAdd(Squad& squad, Entity& entity) override;
        void SquadEntityRmv(Squad& squad, Entity& entity) override;
        // IWorldEntityObserver
        void OnWorldEntityCreated(Entity& entity) override;
        void OnWorldEntityDeleted(Entity& entity) override;
        void OnWorldEntityActorSwapped(Entity& entity) override;

        // Attaches to the squad's observable and writes its add and member records, unless the
        // squad is observed already.
        void AddSquad(Squad& squad);
        void AttachPlayer(ModPlayer& player);
        void ObserveWorld();
        // The members of observed squads that were spawned or despawned since the last call
        // (the squads do not tell): one spawn or despawn record each. After every step.
        void WriteSpawnChanges();
        // In a replay nothing is hidden.
        void SetReplay(bool replay) { m_replay = replay; }
        // Detaches from everything observed (players, entities, squads).
        void DetachAll();

        void CaptureEntityState(const Entity& entity, UIEntityState& out) const;
        void CaptureSquadState(const Squad& squad, UISquadState& out) const;

        bool IsObservingEntity(uint32_t id) const { return m_entities.count(id) != 0; }
        bool IsObservingSquad(uint32_t id) const { return m_squads.count(id) != 0; }
        size_t GetObservedCount() const;

    private:
        template <class T, class... Args>
        void Write(Args&&... args);
        void WriteEntityCreate(Entity& entity);
        ModPlayer* GetLocalPlayer() const;

        UIWorldSync& m_sync;
        ModWorld* m_world = nullptr;
        // What this observer is attached to, by id (stepping thread).
        std::set<uint32_t> m_entities;
        std::set<uint32_t> m_squads;
        std::vector<ModPlayer*> m_players;
        // Per observed squad, its members known as spawned.
        std::map<uint32_t, std::set<uint32_t>> m_spawned;
        bool m_worldObserved = false;
        bool m_replay = false;
        std::atomic<uint64_t> m_failedRecords{0};
    };

    UIWorld();
    ~UIWorld() override;

    // Installs UIWorld as the mirror the game-mod holder makes.
    static void InstallCreator();

    // UIWorldInterface
    void RegisterEntityVisual(Visual* visual, uint32_t entityID) override;
    void AttachToWorld(ModWorld& world) override;
    void DetachFromWorld() override;
    void SyncFromSimulation() override;
    void PublishSimulationState() override;
    void SwapSyncBuffers() override;
    void SetLocalPlayer(Player* player) override;
    MirrorCounts GetMirrorCounts() const override;

    UIWorldLookup& GetLookup() { return m_lookup; }
    const UIWorldLookup& GetLookup() const { return m_lookup; }
    UIEntity* FindUIEntity(uint32_t entityID) const { return m_lookup.FindUIEntity(entityID); }
    UISquad* FindUISquad(uint32_t squadID) const { return m_lookup.FindUISquad(squadID); }
    UIPlayer* FindUIPlayer(uint32_t playerID) const { return m_lookup.FindUIPlayer(playerID); }
    UIWorldLookup::LockedEntities LockUIEntities() { return m_lookup.LockUIEntities(); }
    UIWorldLookup::LockedDecoratedEntities LockDecoratedUIEntities()
    {
        return m_lookup.LockDecoratedUIEntities();
    }

    SimAccess& GetSimAccess() { return m_simAccess; }
    // The match is a replay: no entity or squad is hidden from the local player.
    void SetReplay(bool replay) override { m_simAccess.SetReplay(replay); }
    UIWorldSync& GetSync() { return m_sync; }
    const UIFogGridCopy* GetFogGrid() const { return m_snapshot.fogGrid.get(); }
    Plat::RecursiveMutex& GetFogLock() { return m_snapshot.fogLock; }
    const TripleBufferIndex& GetSnapshotSlots() const { return m_snapshot.slots; }

    // How often the stepping side found a lock the interface held (the entity or squad lock in
    // the snapshot fill, or the sync lock) and had to wait for it.
    uint64_t GetStepLockWaits() const;

    // The simulation side's fills (PublishSimulationState; once from AttachToWorld).
    void FillSnapshot();
    void FillEntitySnapshots();
    void FillSquadSnapshots();
    void FillPlayerSnapshots();

private:
    // The stepping side's lock: tried first, counted when it has to wait.
    void EnterCounted(Plat::RecursiveMutex& lock);

    UIWorldSnapshotState m_snapshot;
    UIWorldSync m_sync;
    UIWorldLookup m_lookup;
    SimAccess m_simAccess;
    std::atomic<uint64_t> m_stepLockWaits{0};
};
