#pragma once

// The production queue of one owner (an entity, a squad or a player): what the owner can
// produce, one list per item kind filled from its blueprints when the queue is built, and what
// it has queued, head first.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"

class CRCBlock;
namespace fs
{
class Chunky;
}

// Fills the producible list of one item kind for an owner. The default builds the spawn items
// of an entity's "spawner_ext"; the tests install their own.
class ProducibleListBuilder
{
public:
    using ItemList = std::vector<std::unique_ptr<ProductionItem>>;

    virtual ~ProducibleListBuilder() = default;
    virtual void Build(ProductionItem::Kind kind, const ConstOwnerPointer& owner, ItemList& out);

    static ProducibleListBuilder& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(ProducibleListBuilder* builder);
};

// The reasons one enqueue check found, in the order of its steps.
using ProductionReasonList = ast::smallvector<int32_t, 10>;

class ProductionQueue
{
public:
    // A saved entry waiting for its item: its kind, blueprint and player, then the entry.
    struct LoadedEntry
    {
        ProductionItem::Kind kind = ProductionItem::PITEM_Upgrade;
        // The blueprint's group reference (type -1: none), or in older saves its file name.
        int32_t blueprintType = -1;
        uint32_t blueprintID = 0;
        std::string blueprintName;
        uint32_t playerID = 0xFFFFFFFFu;  // none: the owner's own
        // A running entry of a save that kept no reservation of its own although the player's
        // saved reservation holds its share: it holds its item's population cost.
        bool holdsItemPopulation = false;
        ProductionQueueEntry entry;
    };
    // What one saved queue holds, read and not yet restored.
    struct SavedQueue
    {
        int32_t lastItemId = 0;
        int32_t lastQueueAddTime = 0;
        int32_t lastQueueAddResult = PR_NoValidOwner;
        // The spawn list as it stood ("PQUR"); unknown in saves without it.
        bool hasSpawnListState = false;
        bool spawnListWithheld = false;
        std::vector<LoadedEntry> entries;
    };

    using ItemList = ProducibleListBuilder::ItemList;
    // Orders with a build time that one queue holds at most.
    static constexpr size_t kMaxQueued = 5;
    // "spawner_enable_modifier": a rebuild offers the entity's squads only while it holds.
    static constexpr uint32_t kSpawnerEnableModifier = 42;
    // The entity's "production_speed_modifier" and the player's
    // "production_speed_player_modifier", which scale the ticks an order loses per update.
    static constexpr uint32_t kProductionSpeedModifier = 5;
    static constexpr uint32_t kProductionSpeedPlayerModifier = 12;

    // An empty queue whose producible lists are built for the owner in kind order.
    explicit ProductionQueue(const ConstOwnerPointer& owner);
    virtual ~ProductionQueue() = default;
    ProductionQueue(const ProductionQueue&) = delete;
    ProductionQueue& operator=(const ProductionQueue&) = delete;

    // Whether the producer can produce now; an owner-specific queue narrows it.
    virtual int32_t CheckProducerAvailable() const { return PR_Allowed; }

    // "ProductionQueue": "Producible Items" (per kind its size and each item's index, name
    // and blueprint id), then "Queue" with its size and the last queue-add time and result,
    // and, nested, each entry's index, kind, blueprint id, time left as a share of its total,
    // total, location and whether it is used.
    void GetSyncToken(CRCBlock& block) const;
    // The producible items by kind, the queued entries with their progress, times and
    // locations, and the last queue-add time.
    std::string GetDebugString() const;

    // Queue operations
    // The checks of an order, in this order, each failure appending its reason: the item is
    // producible here (0); there is a controlling player and no member of an owner squad is
    // unconscious (14, and stop); the producer (CheckProducerAvailable); the player's
    // availability of the blueprint (locked 13, removed 0, each a stop); with no item, stop; a full
    // queue for an item with a build time (10); the item's own check; unless the blueprint is
    // unlocked for the player, its display (2) and usage (1) requirements; the cost against
    // the player's resources (3, then 4 + the first short kind) and the squad's energy (3);
    // only when nothing failed so far, the population cap (8); and the maximum count, compared
    // unsigned so that -1 never refuses (9). True when nothing failed.
    bool CheckEnqueue(ProductionItem::Kind kind, const PropertyBagGroup* blueprint,
                      const Player* issuer, ProductionReasonList& reasons) const;
    bool CheckEnqueueItem(const ProductionItem* item, const Player* issuer,
                          ProductionReasonList& reasons) const;
    // The checks for the blueprint, whose item (null when this queue offers none) is given.
    bool CheckEnqueueFor(const ProductionItem* item, const PropertyBagGroup* blueprint,
                         const Player* issuer, ProductionReasonList& reasons) const;
    // 15, or the first reason of CheckEnqueue; 3 without a controlling player, without
    // running the checks.
    int32_t GetEnqueueResult(ProductionItem::Kind kind, const PropertyBagGroup* blueprint,
                             const Player* issuer) const;
    // The same for the item (null when this queue offers none) made from the blueprint.
    int32_t GetEnqueueResultFor(const ProductionItem* item, const PropertyBagGroup* blueprint,
                                const Player* issuer) const;
    // Checks the order (GetEnqueueResult on the item); a refused order is charged nothing and
    // changes nothing but the last queue-add result. Else the controlling player pays the
    // item's cost (and an owner squad its energy); an item without build time is produced at
    // once, any other joins the queue with the next id. The result (15 when queued) and `now`
    // are kept as the last queue-add result and time. The item must be one of this queue's
    // producible items.
    bool Enqueue(const ProductionItem* item, const Math::Vector3f* useLocation,
                 const Player* issuer, int32_t now);
    // The controlling context of an order: the owner with ResolveControllingPlayer(owner,
    // issuer). With no issuer, the owner's own player (none for an ownerless producer).
    ProductionOwner GetControllingContext(const Player* issuer) const;
    // The queued entry of that id is released (the item's OnRemoved, its population and, at the
    // item's current cost, what it cost given back) and removed; nothing when none has it.
    void CancelItem(int32_t itemId);
    void CancelAll();
    // One step of the head entry. While its time has not moved it begins again in each step,
    // when its usage and produce requirements hold (an order whose usage requirements fail, or
    // that the item refuses to begin, is cancelled with a refund; one short of produce
    // requirements waits), reserving its population each time. It then loses the production
    // rate (GetProductionRate; all of its time under the player's fast-build cheat); once its
    // time is out it waits its post-production count of updates and then completes. A
    // completion that fails is retried in every further update (cancelled with a refund when
    // the item no longer applies, 11). 0 when its time advanced, 1 while it waits or retries
    // after its time ran out, 2 when nothing advanced (empty, a head that may not begin, a
    // rate of 0, the fast-build cheat, or a queue the item's own actions changed).
    int32_t Update();
    size_t CountQueued(ProductionItem::Kind kind, const PropertyBagGroup* blueprint) const;
    // Cancels everything, then builds the producible lists for the owner again; the spawn list
    // only for an entity whose "spawner_enable_modifier" is enabled.
    void RebuildProducibleLists();
    // After a load: rebuilds the lists (RebuildProducibleLists; as they stood at the save when
    // it says so, so that an order the uninterrupted game would cancel with a refund is not
    // dropped unpaid) and attaches the loaded entries to their items (an entry whose item is no
    // longer producible is dropped).
    void ResolveLoadedItems();
    // The producible item of the kind made from the blueprint, or null.
    const ProductionItem* FindProductionItem(ProductionItem::Kind kind,
                                             const PropertyBagGroup* blueprint) const;

    // Saved games: the folder "PQUE" holding "PQUD" (the last entry id), "PQUC" (the entries,
    // each with its times, location, owner and player) and "PQUR" (the last order's tick and
    // result, whether the spawn list was withheld, and each entry's post count and
    // reservation, so that a resumed game goes on as
    // the uninterrupted one; a save without it loads them as 0, a started entry holding its
    // item's population). The earlier layout of "PQUE" with its counters and entry states and
    // older saves' "PRDQ" with "PRQD" still load. Read takes
    // everything in without changing the queue and throws fs::Chunky::Exception for a bad
    // chunk; Restore keeps the entries until ResolveLoadedItems. Load is both.
    void Save(fs::Chunky& chunky) const;
    SavedQueue Read(fs::Chunky& chunky) const;
    void Restore(SavedQueue&& saved);
    void Load(fs::Chunky& chunky);

    // The id of the next queued item: one above the last, 0 when that is negative (a wrap).
    static int32_t NextItemId(int32_t last);
    int32_t TakeNextItemId() { return m_lastItemId = NextItemId(m_lastItemId); }

    const ConstOwnerPointer& GetOwner() const { return m_owner; }
    const ItemList& GetProducible(ProductionItem::Kind kind) const;
    const std::vector<ProductionQueueEntry>& GetQueued() const { return m_queued; }
    int32_t GetLastItemId() const { return m_lastItemId; }
    int32_t GetLastQueueAddTime() const { return m_lastQueueAddTime; }
    int32_t GetLastQueueAddResult() const { return m_lastQueueAddResult; }

private:
    std::array<ItemList, ProductionItem::kKindCount> m_producible;
    std::vector<ProductionQueueEntry> m_queued;
    int32_t m_lastItemId = 0;
    ConstOwnerPointer m_owner;
    int32_t m_lastQueueAddTime = 0;
    int32_t m_lastQueueAddResult = PR_NoValidOwner;
    // The last rebuild left the spawn list empty ("spawner_enable_modifier" disabled).
    bool m_spawnListWithheld = false;
    // The loaded save said how the spawn list stood: the lists are built so again.
    bool m_loadedSpawnListState = false;
    // The lists in kind order; the spawn list stays empty when withheld.
    void BuildLists(bool withholdSpawnList);
    bool IsHead(int32_t itemId) const;
    // The ticks an order of the owner loses in one update: 1 through the owner entity's and
    // then the player's production-speed modifiers.
    static float GetProductionRate(const ProductionOwner& owner);
    void Pay(const ProductionItem& item, const ProductionOwner& controlling, float sign) const;
    // An entry's population is reserved once, when it starts, and released when it leaves.
    static void ReservePopulation(ProductionQueueEntry& entry);
    static void ReleasePopulation(ProductionQueueEntry& entry);
    static SavedQueue ReadOld(fs::Chunky& chunky);
    // The controlling context of a loaded entry ordered by that player (none: the owner's).
    ProductionOwner ResolveLoadedPlayer(uint32_t playerID) const;
    // The producible item of the loaded entry's kind and blueprint, or null.
    const ProductionItem* FindLoadedItem(const LoadedEntry& loaded) const;

    std::vector<LoadedEntry> m_loaded;  // read from a save, not yet attached
};
