#pragma once

// The slot items a squad or a player carries: which items, with how many uses left, which are
// recharging, which squad member uses each, and which slots are promised to reservations.
// Every squad with a SquadItemSlotExt holds one, and so does every player; the item's
// "owner_type" says which of the two takes it.
//
// Free slots = total + pending replacement - used - reserved. The using entity is kept by id.
// A squad weapon (weapon type 1) is mounted on the "hardpoint" of the first member that can
// take it and comes off again when its record goes; an accessory weapon (type 2) is mounted
// only while it is thrown (the accessory-weapon action). Saved as the folder "SLTC"; each record
// keeps its own use count and user, so a loaded container has exactly what it had. A new record
// added through AddItem (not a stacked, direct or loaded one) starts the item's
// "on_add_actions" in its own updater, on its using entity when "is_entity_user" is set, else
// on the owner; removing the record stops them. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"

class CRCBlock;
class Entity;
class PropertyBagGroup;
class SlotItemBag;
class Squad;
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
        // The running groups of its on-add actions; null for a direct or loaded record.
        std::unique_ptr<ActionUpdater> updater;
    };
    struct Reservation
    {
        const PropertyBagGroup* item = nullptr;
        const PropertyBagGroup* oldItem = nullptr;  // the item it will replace, or null
        bool flag = false;
        int32_t count = 0;  // extra copies of a stackable item
    };
    // Uses carried over from an earlier record (a record whose user left).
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
    // snapshot or the bag) with its user (GetSlotItemUsingEntity, which mounts a squad weapon).
    // False when it does not fit or a squad weapon finds no member to carry it.
    bool AddItem(const PropertyBagGroup* item, const Snapshot* snapshot = nullptr);
    // A new record without user when the item fits: no owner-kind test, no stacking, no on-add
    // actions.
    bool AddItemDirect(const PropertyBagGroup* item, const Snapshot* snapshot = nullptr);
    // A record with `uses` uses left (the using entity's squad weapon kept without user).
    bool AddItemDirect(const PropertyBagGroup* item, int32_t uses);
    // Spends one use of the record at the index when that record is ready: its recharge
    // starts, a count above 0 drops by one, and an emptied item with "remove_if_empty" leaves.
    // Unlimited (-1) keeps its count.
    void UseItem(size_t index);
    // A squad weapon first comes off its user's hardpoint (the hardpoint's default weapon, or
    // none, takes its place); false, with nothing changed, when the user has no such hardpoint.
    bool RemoveItemAt(size_t index);
    bool ReplaceItem(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                     bool oldRequired);
    bool Reserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem, bool flag);
    bool Unreserve(const PropertyBagGroup* oldItem, bool flag, const PropertyBagGroup* item);
    // Every stackable record that is the item or a kind of it (through "consumable_type")
    // gains "replenish_multiplier" uses, up to "can_stack_max". Each refill sends
    // GE_SlotItemReplenished with the first ability of the owner that it made affordable.
    void Replenish(const PropertyBagGroup* item);
    // Once a step: the records' on-add actions run on, then every recharge counts down.
    void Update();
    // A member joined its squad: from the first record without user on, the squad weapons that
    // its hardpoints take are mounted on it (accessory items are passed over).
    void AssignUsingEntity(Entity& entity);
    // A member left its squad: each record it used goes; another member takes it when one can,
    // and a squad weapon that no member can take stays carried without user.
    void OnEntityRemoved(uint32_t entityID);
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
    void AppendRecord(const PropertyBagGroup* item, const SlotItemBag& bag,
                      const Snapshot* snapshot, uint32_t usingEntityID, bool startActions);
    // Takes the squad weapon of the record at the index off its user; false when it cannot.
    bool UnmountSquadWeapon(const ItemRecord& record, const SlotItemBag& bag) const;
    size_t CountReservationsReplacing(const PropertyBagGroup* item) const;

    ConstOwnerPointer m_owner;
    int32_t m_numSlotsTotal = 0;
    std::vector<ItemRecord> m_items;
    int32_t m_numSlotsUsed = 0;
    std::vector<Reservation> m_reservations;
    int32_t m_numSlotsReserved = 0;
    int32_t m_numSlotsPendingReplacement = 0;
    // Updaters of records removed while their own actions ran; dropped when the step ends.
    std::vector<std::unique_ptr<ActionUpdater>> m_retiredUpdaters;
};

// Who uses a new record of the item: none for an item without weapon or with an accessory
// weapon (true); for a squad weapon the member FindEntityForSquadWeapon gives (false when
// none, or when the owner is not a squad); false for a default weapon.
bool GetSlotItemUsingEntity(const SlotItemBag& bag, const ConstOwnerPointer& owner,
                            Entity*& entity);
// The first member, in squad order, alive with health and a hardpoint of the index that has
// neither an entry of the weapon's type nor a squad weapon nor this weapon, and that takes the
// entry and switches to it: the weapon is mounted on the member found. Null when none can.
Entity* FindEntityForSquadWeapon(const Squad& squad, const CombatExtInfo::WeaponEntry& weapon,
                                 int32_t hardpointIndex);
