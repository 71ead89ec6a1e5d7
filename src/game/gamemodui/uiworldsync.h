#pragma once

// The simulation side's record of structural changes for the interface mirror: two lists
// ("UIWorldSync1", "UIWorldSync2"), of which the simulation writes the one at the write index
// while the interface replays the other. The sync lock guards only the index; it changes only
// in Swap, which the game session calls while no step runs, so writers and the reader never
// share a list. Records carry ids and copies, never pointers that the replay follows.

#include <array>
#include <atomic>
#include <cstdint>

#include "engine/platform/recursivemutex.h"
#include "game/gamemod/simulation/animator/pooledcommandlist.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uisquad.h"

class Player;
class PropertyBagGroup;
class UIWorldLookup;

class UIWorldSync
{
public:
    // The base of every record.
    class Func : public PooledCommandList::Command
    {
    public:
        virtual void Apply(UIWorldLookup& lookup) = 0;
    };

    UIWorldSync();
    UIWorldSync(const UIWorldSync&) = delete;
    UIWorldSync& operator=(const UIWorldSync&) = delete;

    // The player of this machine's interface (may be null).
    void SetLocalPlayer(Player* player) { m_localPlayer.store(player); }
    Player* GetLocalPlayer() const { return m_localPlayer.load(); }

    uint32_t GetWriteIndex() const;
    // Index := 1 - index, under the sync lock.
    void Swap();
    PooledCommandList& GetList(uint32_t index) { return m_lists[index & 1]; }

    // Simulation side: makes the record in the list at the write index (the lock is held only
    // to read the index). False when the list's pool had no room.
    template <class T, class... Args>
    bool Write(Args&&... args)
    {
        return GetList(GetWriteIndex()).Emplace<T>(std::forward<Args>(args)...) != nullptr;
    }

    // Interface side: applies every record of the list the simulation does not write, in
    // order, then empties it. Answers how many records were applied.
    size_t Replay(UIWorldLookup& lookup);

    // How often a simulation-side reader of the index found the sync lock taken and waited.
    uint64_t GetLockWaits() const { return m_lockWaits.load(std::memory_order_relaxed); }

private:
    mutable Plat::RecursiveMutex m_lock;
    mutable std::atomic<uint64_t> m_lockWaits{0};
    std::atomic<Player*> m_localPlayer{nullptr};
    uint32_t m_writeIndex = 0;
    std::array<PooledCommandList, 2> m_lists;
};

// The records. Player id 0 names no player.
struct Sync_EntityCreate final : UIWorldSync::Func
{
    Sync_EntityCreate(uint32_t id, uint32_t owner, const PropertyBagGroup* bp, bool flag,
                      const UIEntityState& initial, uint32_t kind, int32_t value)
        : entityID(id),
          ownerID(owner),
          blueprint(bp),
          creationFlag(flag),
          state(initial),
          decoratorKind(kind),
          decoratorValue(value)
    {
    }
    void Apply(UIWorldLookup& lookup) override;

    uint32_t entityID;
    uint32_t ownerID;
    const PropertyBagGroup* blueprint;
    bool creationFlag;
    UIEntityState state;
    uint32_t decoratorKind;
    int32_t decoratorValue;
};

struct Sync_EntityRemove final : UIWorldSync::Func
{
    explicit Sync_EntityRemove(uint32_t id) : entityID(id) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t entityID;
};

struct Sync_EntityOwnerChange final : UIWorldSync::Func
{
    Sync_EntityOwnerChange(uint32_t id, uint32_t owner) : entityID(id), ownerID(owner) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t entityID;
    uint32_t ownerID;
};

struct Sync_NewEntityFlagChange final : UIWorldSync::Func
{
    Sync_NewEntityFlagChange(uint32_t id, uint32_t newFlags) : entityID(id), flags(newFlags) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t entityID;
    uint32_t flags;
};

struct Sync_EntityActorSwap final : UIWorldSync::Func
{
    explicit Sync_EntityActorSwap(uint32_t id) : entityID(id) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t entityID;
};

struct Sync_SquadAdd final : UIWorldSync::Func
{
    Sync_SquadAdd(uint32_t id, uint32_t owner, const PropertyBagGroup* bp,
                  const UISquadState& initial)
        : squadID(id), ownerID(owner), blueprint(bp), state(initial)
    {
    }
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
    uint32_t ownerID;
    const PropertyBagGroup* blueprint;
    UISquadState state;
};

struct Sync_SquadRemove final : UIWorldSync::Func
{
    explicit Sync_SquadRemove(uint32_t id) : squadID(id) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
};

struct Sync_SquadOwnerChange final : UIWorldSync::Func
{
    Sync_SquadOwnerChange(uint32_t id, uint32_t owner) : squadID(id), ownerID(owner) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
    uint32_t ownerID;
};

struct Sync_SquadEntityAdd final : UIWorldSync::Func
{
    Sync_SquadEntityAdd(uint32_t squad, uint32_t entity, bool isSpawned)
        : squadID(squad), entityID(entity), spawned(isSpawned)
    {
    }
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
    uint32_t entityID;
    bool spawned;
};

struct Sync_SquadEntityRemove final : UIWorldSync::Func
{
    Sync_SquadEntityRemove(uint32_t squad, uint32_t entity) : squadID(squad), entityID(entity) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
    uint32_t entityID;
};

struct Sync_SquadEntitySpawn final : UIWorldSync::Func
{
    Sync_SquadEntitySpawn(uint32_t squad, uint32_t entity) : squadID(squad), entityID(entity) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
    uint32_t entityID;
};

struct Sync_SquadEntityDespawn final : UIWorldSync::Func
{
    Sync_SquadEntityDespawn(uint32_t squad, uint32_t entity) : squadID(squad), entityID(entity) {}
    void Apply(UIWorldLookup& lookup) override;
    uint32_t squadID;
    uint32_t entityID;
};
