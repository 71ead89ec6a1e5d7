#pragma once

// The slot items a squad or a player carries: which items, with how many uses left, which are
// recharging, which squad member uses each, and which slots are promised to reservations.
// Every squad with a SquadItemSlotExt holds one, and so does every player; the item's
// "owner_type" says which of the two takes it.
//
// Free slots = total + pending replacement - used - reserved. Records are values: the using
// entity is kept by id. Saved as the folder "SLTC"; each record keeps its own use count, so a
// loaded container has exactly the counts it had. A new record (not a stacked or loaded one)
// runs the item's "on_add_actions" with the owner as owner and target. Squad weapons on
// hardpoints belong to the holders. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"

class CRCBlock;
class PropertyBagGroup;
class SlotItemBag;
namespace fs
{
class Chunky;
}

class SlotItemContainer
{
public:
    struct ItemRecord
    {
        const PropertyBagGroup* item = nullptr;
        int32_t remainingUses = 0;  // -1 unlimited, 0 none left
        int32_t replenishMax = 0;   // the largest count the record has had
        uint32_t rechargeTicks = 0;
        uint32_t usingEntityID = 0;  // 0: the whole squad
    };
    struct Reservation
    {
        const PropertyBagGroup* item = nullptr;
        const PropertyBagGroup* oldItem = nullptr;  // the item it will replace, or null
        bool flag = false;
        int32_t count = 0;  // extra copies of a stackable item
    };
    // Uses carried over from an earlier record.
    struct Snapshot
    {
        int32_t remainingUses = 0;
        int32_t replenishMax = 0;
    };

    explicit SlotItemContainer(const ConstOwnerPointer& owner) : m_owner(owner) {}

    const ConstOwnerPointer& GetOwner() const { return m_owner; }
    int32_t GetNumSlotsTotal() const { return m_numSlotsTotal; }
    void SetNumSlotsTotal(int32_t slots) { m_numSlotsTotal = slots; }
    int32_t GetNumSlotsUsed() const { return m_numSlotsUsed; }
    int32_t GetNumSlotsReserved() const { return m_numSlotsReserved; }
    int32_t GetFreeSlots() const;
    const std::vector<ItemRecord>& GetItems() const { return m_items; }

    // Queries
    // The first record of the item, or null; `index` is its position, or the item count.
    const ItemRecord* FindItem(const PropertyBagGroup* item, size_t& index) const;
    size_t CountItems(const PropertyBagGroup* item) const;
    // The first record of the item exists, is not recharging and has uses left.
    bool IsItemReady(const PropertyBagGroup* item) const;
    // True when a record of the item has uses left and is not promised to a reservation that
    // will replace it.
    bool HasUnreservedUsableItem(const PropertyBagGroup* item) const;
    // A stackable item with a record below "can_stack_max" stacks; else its slots must be free.
    bool HasRoomFor(const PropertyBagGroup* item) const;
    // The item is of this owner's kind and fits (through a matching reservation, or freely).
    bool CanHold(const PropertyBagGroup* item, bool throughReservation) const;
    bool CanAddItem(const PropertyBagGroup* item, const PropertyBagGroup* oldItem, bool oldRequired,
                    bool throughReservation) const;
    bool CanReserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem, bool flag) const;
    const Reservation* FindReservation(bool flag, const PropertyBagGroup* oldItem,
                                       const PropertyBagGroup* item) const;

    // Changes
    // An item of the owner's kind: stacks onto its record or takes a new one (uses from the
    // snapshot or the bag). False when it does not fit.
    bool AddItem(const PropertyBagGroup* item, const Snapshot* snapshot = nullptr);
    // A new record when the item fits: no owner-kind test, no stacking.
    bool AddItemDirect(const PropertyBagGroup* item, const Snapshot* snapshot = nullptr);
    // A record with `uses` uses left (the using entity's squad weapon kept without user).
    bool AddItemDirect(const PropertyBagGroup* item, int32_t uses);
    // Spends one use of the record at the index when that record is ready: its recharge
    // starts, a count above 0 drops by one, and an emptied item with "remove_if_empty" leaves.
    // Unlimited (-1) keeps its count.
    void UseItem(size_t index);
    bool RemoveItemAt(size_t index);
    bool ReplaceItem(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                     bool oldRequired);
    bool Reserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem, bool flag);
    bool Unreserve(const PropertyBagGroup* oldItem, bool flag, const PropertyBagGroup* item);
    // Every stackable record of the item gains its uses times "replenish_multiplier", up to
    // "can_stack_max" times its uses; unlimited records stay unlimited.
    void Replenish(const PropertyBagGroup* item);
    // Once a step: every recharge counts down.
    void Update();
    // The entity left its squad: the records it used have no user.
    void OnUserLeft(uint32_t entityID);
    // After a load: each record already has its own count; nothing is left to resolve.
    void ResolveLoadedUses() {}

    // "OwnerID" (an entity owner only), "NumSlotsTotal", "SlotItemsCount", "NumSlotsUsed",
    // "ReservationCount", "NumSlotsReserved", "NumSlotsPendingReplacement".
    void GetSyncToken(CRCBlock& block) const;
    std::string GetDebugString() const;
    void Save(fs::Chunky& chunky) const;
    // Reads all before it changes anything; a damaged or unknown chunk throws
    // fs::Chunky::Exception with the container unchanged. An item the database no longer has
    // is dropped with its slots.
    void Load(fs::Chunky& chunky);

private:
    static const SlotItemBag* Bag(const PropertyBagGroup* item);
    bool IsOwnerKind(const SlotItemBag& bag) const;
    bool AppendRecord(const PropertyBagGroup* item, const SlotItemBag& bag,
                      const Snapshot* snapshot);
    size_t CountReservationsReplacing(const PropertyBagGroup* item) const;

    ConstOwnerPointer m_owner;
    int32_t m_numSlotsTotal = 0;
    std::vector<ItemRecord> m_items;
    int32_t m_numSlotsUsed = 0;
    std::vector<Reservation> m_reservations;
    int32_t m_numSlotsReserved = 0;
    int32_t m_numSlotsPendingReplacement = 0;
};
