#pragma once

// The production queue of one owner (an entity, a squad or a player): what the owner can
// produce, one list per item kind filled from its blueprints when the queue is built, and what
// it has queued, head first.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"

class CRCBlock;

// Fills the producible list of one item kind for an owner. The default builds nothing; the
// production subsystem and the tests install their own.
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

class ProductionQueue
{
public:
    using ItemList = ProducibleListBuilder::ItemList;

    // An empty queue whose producible lists are built for the owner in kind order.
    explicit ProductionQueue(const ConstOwnerPointer& owner);
    virtual ~ProductionQueue() = default;
    ProductionQueue(const ProductionQueue&) = delete;
    ProductionQueue& operator=(const ProductionQueue&) = delete;

    // Whether the producer can produce now; an owner-specific queue narrows it.
    virtual int32_t CheckProducerAvailable() const { return PR_Allowed; }

    // "ProductionQueue" with "Last Queue Add Time" and "Last Queue Add Result".
    void GetSyncToken(CRCBlock& block) const;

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
    std::vector<ProductionQueueEntry> m_loaded;  // read from a save, not yet attached
};
