/*
 * Keeps the slot items a squad or player carries: one record per item with its uses, recharge and
 * running actions, plus slot sums for used, reserved and pending-replacement slots. Adding checks
 * owner kind and room, mounts a squad weapon on a member, then appends the record and starts its
 * actions; removing unmounts first and gives the slots back. Reservations book slots ahead of an
 * add and must be released with the same key that made them. Update advances the actions, then the
 * recharges. Save and Load carry records and reservations by blueprint name, and loaded records
 * come back without an action updater.
 */
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// Load throws unless a chunk's version equals these exactly, so a change to what Save writes needs
// a new number here and the matching reads in Load.
constexpr uint32_t kFolderVersion = 2001;
constexpr uint32_t kDataVersion = 2002;
constexpr uint32_t kRecordVersion = 2001;
// Bounds the item count and the reservation count separately; Load tests both before it reads the
// first record.
constexpr uint32_t kMaxSavedRecords = 4096;
constexpr size_t kMaxNameLength = 260;
// Shared by the two places that start an item's onAddActions, AppendRecord and AssignUsingEntity,
// so the actions run under the same flags whichever of them starts them.
constexpr uint32_t kOnAddActionFlags = 3;

// Id 0 means "nobody" throughout this container and is never looked up. Null also comes back when
// there is no world, so callers must treat null as an ordinary result.
Entity* EntityByID(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

bool IsSquadWeapon(const SlotItemBag& bag)
{
    return bag.hasWeapon && bag.weapon.type == CombatExtInfo::kTypeSquad;
}

// The hardpoint takes the weapon: it has no entry of the weapon's type, no squad weapon and not
// this weapon, accepts the entry and switches to it.
bool MountWeapon(WeaponHardPoint& hardpoint, const CombatExtInfo::WeaponEntry& weapon)
{
    // AddWeaponEntry stands last in the chain because it changes the hardpoint: the short circuit
    // reaches it only after the three checks have passed, so a refused hardpoint keeps its entries
    // as they were.
    if (hardpoint.HasEntryOfType(weapon.type) ||
        hardpoint.HasEntryOfType(CombatExtInfo::kTypeSquad) ||
        hardpoint.HasWeaponEntry(weapon.weapon) || !hardpoint.AddWeaponEntry(weapon))
    {
        return false;
    }
    // The entry is already on the hardpoint here. If the switch is refused it is taken off again,
    // so that false means nothing was mounted and the caller may try another member.
    if (!hardpoint.SetWeapon(weapon.weapon, false, false))
    {
        hardpoint.RemoveWeaponEntry(weapon.weapon);
        return false;
    }
    return true;
}

// How many uses of each ability the owner's entity and squad can afford now, in list order.
using AffordableAbilities = std::vector<std::pair<const PropertyBagGroup*, int32_t>>;

// Only the branch of the owner's kind can add entries. A player owner yields an empty list, and so
// never a newly affordable ability.
AffordableAbilities SnapshotAffordableAbilities(const ConstOwnerPointer& owner)
{
    AffordableAbilities affordable;
    const auto add = [&affordable](const AbilityContainer& container,
                                   const std::vector<const PropertyBagGroup*>& blueprints)
    {
        for (const PropertyBagGroup* blueprint : blueprints)
        {
            // Blueprints are stored in the order the extension lists them;
            // FindNewlyAffordableAbility relies on that order to pair two snapshots by position.
            affordable.emplace_back(blueprint, container.GetAvailableUses(blueprint));
        }
    };
    const Entity* entity = owner.GetKind() == OwnerPointer::OP_Entity ? owner.GetEntity() : nullptr;
    if (entity != nullptr && entity->GetController() != nullptr)
    {
        if (const auto* abilities =
                ExtensionCast<const AbilityExt*>(entity->GetController()->QI(EXTID_Ability)))
        {
            add(abilities->GetAbilities(), abilities->GetAbilityBlueprints());
        }
    }
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    if (squad != nullptr && squad->GetController() != nullptr)
    {
        if (const auto* abilities =
                ExtensionCast<const SquadAbilityExt*>(squad->GetController()->QI(SEXTID_Ability)))
        {
            add(abilities->GetAbilities(), abilities->GetAbilityBlueprints());
        }
    }
    return affordable;
}

// The first ability whose affordable count rose above the one recorded, else null.
const PropertyBagGroup* FindNewlyAffordableAbility(const AffordableAbilities& before,
                                                   const ConstOwnerPointer& owner)
{
    const AffordableAbilities after = SnapshotAffordableAbilities(owner);
    for (size_t i = 0; i < before.size() && i < after.size(); ++i)
    {
        // A pair counts only if both snapshots hold the same blueprint at this position. An
        // ability that went from 0 to 1 uses is returned; one that stayed at 2 is passed over.
        if (after[i].first == before[i].first && after[i].second > before[i].second)
        {
            return after[i].first;
        }
    }
    return nullptr;
}

// Blueprints are saved by file name, not by pointer or id, and null becomes an empty string, which
// ReadName turns back into null.
void WriteName(fs::ByteStreamAdapter& out, const PropertyBagGroup* group)
{
    out.WriteString(std::string_view(group != nullptr ? group->GetFilename() : ""));
}

// Null for "" and for a name the database does not have.
const PropertyBagGroup* ReadName(fs::ByteStreamAdapter& in)
{
    std::string name;
    in.ReadString(name, kMaxNameLength);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return name.empty() || groups == nullptr ? nullptr : groups->GetGroup(name);
}
}  // namespace

// Null for a null item. Callers also test the result for an item without a slot item bag, and
// refuse it or count its size as 0.
const SlotItemBag* SlotItemContainer::Bag(const PropertyBagGroup* item)
{
    return item != nullptr ? Query<SlotItemBag>(*item) : nullptr;
}

// An entity owner falls to the default and matches no item, so AddItem, CanHold and CanAddItem
// refuse for it. AddItemDirect does not ask this question.
bool SlotItemContainer::IsOwnerKind(const SlotItemBag& bag) const
{
    switch (m_owner.GetKind())
    {
        case OwnerPointer::OP_Squad:
            return bag.ownerType == SlotItemBag::OT_Squad;
        case OwnerPointer::OP_Player:
            return bag.ownerType == SlotItemBag::OT_Player;
        default:
            return false;
    }
}

// An item due for replacement still counts as used, so its slots are added back as pending while
// the newcomer's are taken off as reserved. With total 6, used 4, reserved 2 and pending 1, the
// result is 6 + 1 - 4 - 2 = 1.
int32_t SlotItemContainer::GetFreeSlots() const
{
    return m_numSlotsTotal + m_numSlotsPendingReplacement - m_numSlotsUsed - m_numSlotsReserved;
}

// Finds the first record when an item is held several times. Without a match, index is set to the
// number of records, so it may be used only when the result is not null. The pointer goes stale as
// soon as m_items grows or shrinks.
const SlotItemContainer::ItemRecord* SlotItemContainer::FindItem(const PropertyBagGroup* item,
                                                                 size_t& index) const
{
    const auto found =
        std::find_if(m_items.begin(), m_items.end(),
                     [item](const ItemRecord& record) { return record.item == item; });
    index = static_cast<size_t>(found - m_items.begin());
    return found != m_items.end() ? &*found : nullptr;
}

// Counts records, not uses: a stack with 5 uses left is one.
size_t SlotItemContainer::CountItems(const PropertyBagGroup* item) const
{
    return static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                             [item](const ItemRecord& record)
                                             { return record.item == item; }));
}

// Only the first record of the item is asked, even if a later copy is ready. Testing for "not 0"
// rather than "above 0" lets the unlimited count of -1 pass.
bool SlotItemContainer::IsItemReady(const PropertyBagGroup* item) const
{
    size_t index = 0;
    const ItemRecord* record = FindItem(item, index);
    return record != nullptr && record->rechargeTicks == 0 && record->remainingUses != 0;
}

// A null item would match the plain reservations, whose oldItem is null, so callers pass a real
// one. Each reservation counts once, whatever its count field says.
size_t SlotItemContainer::CountReservationsReplacing(const PropertyBagGroup* item) const
{
    return static_cast<size_t>(std::count_if(m_reservations.begin(), m_reservations.end(),
                                             [item](const Reservation& reservation)
                                             { return reservation.oldItem == item; }));
}

bool SlotItemContainer::HasUnreservedUsableItem(const PropertyBagGroup* item) const
{
    if (item == nullptr)
    {
        return false;
    }
    const size_t usable = static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                                            [item](const ItemRecord& record) {
                                                                return record.item == item &&
                                                                       record.remainingUses != 0;
                                                            }));
    // Each reservation that replaces this item claims one copy. Two usable copies with one claimed
    // leave 2 > 1, so one is still free to use; with both claimed the answer is no.
    return usable > CountReservationsReplacing(item);
}

bool SlotItemContainer::HasRoomFor(const PropertyBagGroup* item) const
{
    const SlotItemBag* bag = Bag(item);
    if (bag == nullptr)
    {
        return false;
    }
    size_t index = 0;
    const ItemRecord* record = FindItem(item, index);
    // A held stackable item grows its record and takes no further slot, so free slots are not
    // asked. With canStackMax 3, a record at 2 uses has room and one at 3 has none. The first copy
    // of a stackable item still needs its slots.
    if (bag->canStack && record != nullptr)
    {
        return record->remainingUses < bag->canStackMax;
    }
    return GetFreeSlots() >= bag->slotSize;
}

const SlotItemContainer::Reservation* SlotItemContainer::FindReservation(
    bool flag, const PropertyBagGroup* oldItem, const PropertyBagGroup* item) const
{
    for (const Reservation& reservation : m_reservations)
    {
        // The flag is part of the key: the same pair of items reserved under the other flag is a
        // different reservation and is not found.
        if (reservation.flag == flag && reservation.oldItem == oldItem && reservation.item == item)
        {
            return &reservation;
        }
    }
    return nullptr;
}

bool SlotItemContainer::CanHold(const PropertyBagGroup* item, bool throughReservation) const
{
    const SlotItemBag* bag = Bag(item);
    // An item bringing a default weapon has nobody to carry it.
    if (bag == nullptr || !IsOwnerKind(*bag) ||
        (bag->hasWeapon && bag->weapon.type == CombatExtInfo::kTypeDefault))
    {
        return false;
    }
    if (throughReservation)
    {
        // Only a plain reservation, with flag false and no old item, counts here. Replacements go
        // through CanAddItem instead.
        return FindReservation(false, nullptr, item) != nullptr &&
               m_numSlotsReserved >= bag->slotSize;
    }
    return HasRoomFor(item);
}

bool SlotItemContainer::CanAddItem(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                                   bool oldRequired, bool throughReservation) const
{
    size_t index = 0;
    const ItemRecord* old = oldItem != nullptr ? FindItem(oldItem, index) : nullptr;
    // A missing old item is fatal only when oldRequired is set. Otherwise old stays null and the
    // rest judges a plain add that frees nothing.
    if (old == nullptr && oldRequired)
    {
        return false;
    }
    const SlotItemBag* bag = Bag(item);
    const SlotItemBag* oldBag = old != nullptr ? Bag(oldItem) : nullptr;
    if (bag == nullptr || !IsOwnerKind(*bag) || (old != nullptr && oldBag == nullptr))
    {
        return false;
    }
    if (throughReservation)
    {
        // oldRequired doubles as the flag the reservation was made under. The reserved sum must
        // cover the new item, and when an old one is held, the pending sum must cover that one
        // too.
        return FindReservation(oldRequired, oldItem, item) != nullptr &&
               m_numSlotsReserved >= bag->slotSize &&
               (old == nullptr || m_numSlotsPendingReplacement >= oldBag->slotSize);
    }
    int32_t freed = 0;
    if (old != nullptr)
    {
        if (CountReservationsReplacing(oldItem) == CountItems(oldItem))
        {
            return false;  // every copy is already promised
        }
        freed = oldBag->slotSize;
    }
    // Weighs the slots as they would stand after the swap. With 1 free, an old item of size 2 and
    // a new one of size 3, 1 + 2 - 3 = 0 and the swap fits exactly.
    return GetFreeSlots() + freed - bag->slotSize >= 0;
}

bool SlotItemContainer::CanReserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                                   bool flag) const
{
    if (oldItem != nullptr)
    {
        return CanAddItem(item, oldItem, flag, false);
    }
    const SlotItemBag* bag = Bag(item);
    const Reservation* reservation = FindReservation(flag, nullptr, item);
    // A stackable item that is already reserved under this flag books no more slots when reserved
    // again, so the limit turns from free slots to the uses held plus the repeats counted in the
    // reservation. The first reservation goes through CanHold below.
    if (bag != nullptr && bag->canStack && reservation != nullptr)
    {
        size_t index = 0;
        const ItemRecord* record = FindItem(item, index);
        const int32_t uses =
            record != nullptr && record->remainingUses > 0 ? record->remainingUses : 0;
        return uses + reservation->count < bag->canStackMax;
    }
    return CanHold(item, false);
}

void SlotItemContainer::AppendRecord(const PropertyBagGroup* item, const SlotItemBag& bag,
                                     const Snapshot* snapshot, uint32_t usingEntityID,
                                     bool startActions)
{
    // Checks nothing: room and owner kind are the callers' duty. A snapshot carries the counts of
    // a record that existed before; without one, both counts start at the bag's itemUses.
    ItemRecord record;
    record.item = item;
    record.remainingUses = snapshot != nullptr ? snapshot->remainingUses : bag.itemUses;
    record.replenishMax = snapshot != nullptr ? snapshot->replenishMax : bag.itemUses;
    record.usingEntityID = usingEntityID;
    record.updater = std::make_unique<ActionUpdater>();
    // The raw pointer is taken before the record is moved into the vector. The updater lives on
    // the heap, so it stays put when the vector reallocates or shifts its records.
    ActionUpdater* updater = record.updater.get();
    m_items.push_back(std::move(record));
    m_numSlotsUsed += bag.slotSize;
    // A new slot starts the item's own actions on its user or its carrier; they may change
    // this container, so nothing of the record is held across them but its updater.
    if (startActions && !bag.onAddActions.empty())
    {
        // The actions run for the using entity when the bag says an entity is the user and that
        // entity exists; otherwise they run for the container's owner. An owner that gives no
        // target starts none.
        Entity* user = bag.isEntityUser ? EntityByID(usingEntityID) : nullptr;
        const ConstOwnerPointer owner = user != nullptr ? ConstOwnerPointer(user) : m_owner;
        const Target carrier = OwnerAsTarget(owner);
        if (carrier.GetKind() != Target::TK_None)
        {
            updater->AddActionList(bag.onAddActions, owner, carrier, DefaultActionExecuteContext(),
                                   kOnAddActionFlags);
        }
    }
}

bool SlotItemContainer::AddItem(const PropertyBagGroup* item, const Snapshot* snapshot)
{
    const SlotItemBag* bag = Bag(item);
    if (bag == nullptr || !IsOwnerKind(*bag) || !HasRoomFor(item))
    {
        return false;
    }
    size_t index = 0;
    // Adding to a stack changes only the first record: no slots are used, no weapon is mounted and
    // the actions are not started again.
    if (bag->canStack && FindItem(item, index) != nullptr)
    {
        ItemRecord& record = m_items[index];
        if (bag->itemUses == SlotItemBag::kUnlimitedUses)
        {
            record.remainingUses = SlotItemBag::kUnlimitedUses;
        }
        else
        {
            record.remainingUses += snapshot != nullptr ? snapshot->remainingUses : bag->itemUses;
        }
        // The maximum only grows. A record at 2 uses with maximum 3 that gains 3 uses ends at 5
        // with maximum 5; if a snapshot brings a maximum of 6, that wins.
        record.replenishMax =
            std::max({record.remainingUses, snapshot != nullptr ? snapshot->replenishMax : 0,
                      record.replenishMax});
        return true;
    }
    Entity* user = nullptr;
    // This call mounts the squad weapon as well as choosing its bearer, so it comes after every
    // check that could still refuse the item.
    if (!GetSlotItemUsingEntity(*bag, m_owner, user))
    {
        return false;
    }
    // An item without a squad weapon that still needs an entity user goes to the squad's first
    // member. In an empty squad the record gets user 0 and waits for AssignUsingEntity.
    if (user == nullptr && bag->isEntityUser && m_owner.GetKind() == OwnerPointer::OP_Squad)
    {
        const Squad* squad = m_owner.GetSquad();
        user = squad != nullptr && squad->GetMemberCount() > 0
                   ? EntityByID(squad->GetMemberIDs().front())
                   : nullptr;
    }
    AppendRecord(item, *bag, snapshot, user != nullptr ? user->GetID() : 0, true);
    return true;
}

// Skips what AddItem does around the record: the owner kind is not checked, no weapon is mounted
// and no actions start. The record has user 0, so AssignUsingEntity can later hand a carried item
// to a member and start its actions then.
bool SlotItemContainer::AddItemDirect(const PropertyBagGroup* item, const Snapshot* snapshot)
{
    const SlotItemBag* bag = Bag(item);
    if (bag == nullptr || !HasRoomFor(item))
    {
        return false;
    }
    AppendRecord(item, *bag, snapshot, 0, false);
    return true;
}

bool SlotItemContainer::AddItemDirect(const PropertyBagGroup* item, int32_t uses)
{
    const Snapshot snapshot{uses, uses};
    return AddItemDirect(item, &snapshot);
}

void SlotItemContainer::Replenish(const PropertyBagGroup* item)
{
    if (item == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const SlotItemBag* own = Bag(m_items[i].item);
        if (own == nullptr || !own->canStack)
        {
            continue;
        }
        // The record's own item, then each kind it is of.
        bool replenishes = false;
        const PropertyBagGroup* kind = m_items[i].item;
        // The step limit ends the walk even if the consumable types point back at each other.
        for (int32_t step = 0; kind != nullptr && step < SlotItemBag::kMaxConsumableChain; ++step)
        {
            if (kind == item)
            {
                replenishes = true;
                break;
            }
            const SlotItemBag* kindBag = Bag(kind);
            kind = kindBag != nullptr ? kindBag->consumableType : nullptr;
        }
        const int32_t remaining = m_items[i].remainingUses;
        // Adds the multiplier but stops at canStackMax: from 1 use with multiplier 2 and maximum 5
        // the target is 3, from 4 it is 5. The sum is taken in 64 bits so that a large multiplier
        // cannot overflow before the cap applies.
        const int32_t target = static_cast<int32_t>(std::min<int64_t>(
            own->canStackMax, static_cast<int64_t>(remaining) + own->replenishMultiplier));
        // A full stack has a target no higher than its count, so it is left alone and no event is
        // sent for it.
        if (!replenishes || remaining >= target)
        {
            continue;
        }
        // Must be taken before the count changes, since the event names the first ability that
        // these very uses made affordable. Both snapshots are made anew for each record, as one
        // call may refill several.
        const AffordableAbilities before = SnapshotAffordableAbilities(m_owner);
        m_items[i].remainingUses = target;
        m_items[i].replenishMax = std::max(m_items[i].replenishMax, target);
        const PropertyBagGroup* ability = FindNewlyAffordableAbility(before, m_owner);
        if (GameEventSys* events = GameEventSys::Instance())
        {
            const Entity* entity =
                m_owner.GetKind() == OwnerPointer::OP_Entity ? m_owner.GetEntity() : nullptr;
            const Squad* squad =
                m_owner.GetKind() == OwnerPointer::OP_Squad ? m_owner.GetSquad() : nullptr;
            // Sends the item asked for and the record's own item separately, because they differ
            // when the match came through the consumable chain. The last two values are the uses
            // gained and the new count, 2 and 3 for a refill from 1 to 3.
            events->SendEvent(SlotItemReplenishedEvent(
                m_owner.GetOwningPlayer(), entity != nullptr ? entity->GetID() : 0,
                squad != nullptr ? squad->GetID() : 0, item->GetID(), m_items[i].item->GetID(),
                ability != nullptr ? ability->GetID() : 0, target - remaining, target));
        }
    }
}

void SlotItemContainer::UseItem(size_t index)
{
    if (index >= m_items.size() || m_items[index].item == nullptr)
    {
        return;
    }
    ItemRecord& record = m_items[index];
    // The first record of the blueprint decides whether the item may be used; the record that
    // is spent must be ready too, so that a recharging copy is never spent through its index.
    if (!IsItemReady(record.item) || record.rechargeTicks != 0 || record.remainingUses == 0)
    {
        return;
    }
    const SlotItemBag* bag = Bag(record.item);
    // A negative recharge time counts as 0, which leaves the item ready again at once.
    record.rechargeTicks =
        bag != nullptr ? static_cast<uint32_t>(std::max(bag->rechargeTime, 0)) : 0u;
    // An unlimited count of -1 fails this test, so it is never spent and never reaches the removal
    // below.
    if (record.remainingUses >= 1)
    {
        --record.remainingUses;
        if (record.remainingUses == 0 && bag != nullptr && bag->removeIfEmpty)
        {
            // Erases the record that the local reference points to, so nothing may read it after
            // this call.
            RemoveItemAt(index);
        }
    }
}

// False means only that the user exists but has no such hardpoint; RemoveItemAt then keeps the
// record.
bool SlotItemContainer::UnmountSquadWeapon(const ItemRecord& record, const SlotItemBag& bag) const
{
    Entity* user = EntityByID(record.usingEntityID);
    if (user == nullptr)
    {
        return true;  // nobody carries it: nothing is mounted
    }
    CombatExt* combat = CombatExt::Of(*user);
    WeaponHardPoint* hardpoint = combat != nullptr ? combat->FindHardpoint(bag.hardpoint) : nullptr;
    if (hardpoint == nullptr)
    {
        return false;
    }
    const PropertyBagGroup* weapon = bag.weapon.weapon;
    // A pending switch to this very weapon is cancelled first, or it would go on towards an entry
    // that the next step removes. A switch still pending afterwards is therefore to another
    // weapon.
    if (hardpoint->IsSwitchPending() && hardpoint->GetPendingWeapon() == weapon)
    {
        hardpoint->CancelPendingSwitch();
    }
    hardpoint->RemoveWeaponEntry(weapon);
    if (hardpoint->IsSwitchPending())
    {
        return true;  // a switch to another weapon goes on
    }
    if (const CombatExtInfo::WeaponEntry* fallback = hardpoint->FindDefaultEntry())
    {
        // Switches to the default entry only if it is not already the current one with a weapon in
        // place, so a weapon in use is not set a second time.
        if (hardpoint->GetCurrentEntry().weapon != fallback->weapon ||
            hardpoint->GetCurrentWeapon() == nullptr)
        {
            hardpoint->SetWeapon(fallback->weapon, false, false);
        }
    }
    else
    {
        hardpoint->SetWeapon(nullptr, false, false);  // a busy weapon leaves once it is idle
    }
    return true;
}

bool SlotItemContainer::RemoveItemAt(size_t index)
{
    if (index >= m_items.size() || m_items[index].item == nullptr)
    {
        return false;
    }
    const SlotItemBag* bag = Bag(m_items[index].item);
    // Unmounting comes before any change to the container because it can refuse; on false the
    // record, its updater and the slot sum are untouched.
    if (bag != nullptr && IsSquadWeapon(*bag) && !UnmountSquadWeapon(m_items[index], *bag))
    {
        return false;
    }
    m_numSlotsUsed -= bag != nullptr ? bag->slotSize : 0;
    // The updater is moved out before the erase, so it is cleared only once the records and the
    // slot sum already agree that the item is gone.
    std::unique_ptr<ActionUpdater> updater = std::move(m_items[index].updater);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    if (updater != nullptr)
    {
        updater->Clear();
        // An item can be removed by an action that its own updater is running. Destroying the
        // updater then would free it under its own call, so it is parked until Update has finished
        // its walk.
        if (updater->IsInUpdate())
        {
            m_retiredUpdaters.push_back(std::move(updater));  // its own action removed it
        }
    }
    return true;
}

void SlotItemContainer::AssignUsingEntity(Entity& entity)
{
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i].usingEntityID != 0)
        {
            continue;
        }
        const SlotItemBag* bag = Bag(m_items[i].item);
        if (bag == nullptr)
        {
            return;
        }
        // Only the items that a member carries wait for one; the others serve the squad.
        if (!IsSquadWeapon(*bag) && !bag->isEntityUser)
        {
            continue;
        }
        // A squad weapon must be on the entity's hardpoint before the user id is written, since
        // UnmountSquadWeapon later looks for it on that entity.
        if (IsSquadWeapon(*bag))
        {
            CombatExt* combat = CombatExt::Of(entity);
            WeaponHardPoint* hardpoint =
                combat != nullptr ? combat->FindHardpoint(bag->hardpoint) : nullptr;
            if (hardpoint == nullptr || !MountWeapon(*hardpoint, bag->weapon))
            {
                return;
            }
        }
        m_items[i].usingEntityID = entity.GetID();
        // Records restored by Load have no updater, so one is made here before the actions can be
        // added.
        if (m_items[i].updater == nullptr)
        {
            m_items[i].updater = std::make_unique<ActionUpdater>();
        }
        if (!bag->onAddActions.empty())
        {
            const ConstOwnerPointer owner =
                bag->isEntityUser ? ConstOwnerPointer(&entity) : m_owner;
            m_items[i].updater->AddActionList(bag->onAddActions, owner, OwnerAsTarget(owner),
                                              DefaultActionExecuteContext(), kOnAddActionFlags);
        }
    }
}

void SlotItemContainer::OnEntityRemoved(uint32_t entityID)
{
    // User id 0 marks records without a user. Letting it through would match all of those.
    if (entityID == 0)
    {
        return;
    }
    for (size_t i = 0; i < m_items.size();)
    {
        if (m_items[i].usingEntityID != entityID)
        {
            ++i;
            continue;
        }
        const PropertyBagGroup* item = m_items[i].item;
        // Copied before the removal erases the record, so that a weapon with 2 uses left and
        // maximum 3 moves on with those numbers instead of the bag's fresh itemUses.
        const Snapshot snapshot{m_items[i].remainingUses, m_items[i].replenishMax};
        if (!RemoveItemAt(i))
        {
            m_items[i].usingEntityID = 0;  // its weapon could not come off: kept without user
            ++i;
            continue;
        }
        // The record has moved to the end (or onto a stack), or is gone; index i is the next.
        const Squad* squad =
            m_owner.GetKind() == OwnerPointer::OP_Squad ? m_owner.GetSquad() : nullptr;
        // AddItem looks for a new bearer among the remaining members and mounts the weapon there.
        // It is tried only while the squad has members.
        bool kept = squad != nullptr && squad->GetMemberCount() > 0 && AddItem(item, &snapshot);
        const SlotItemBag* bag = Bag(item);
        // A squad weapon that no member could take is kept without a user, waiting for
        // AssignUsingEntity. Other items that could not be added again are gone with their
        // carrier.
        if (!kept && bag != nullptr && IsSquadWeapon(*bag))
        {
            kept = AddItemDirect(item, &snapshot);
        }
    }
}

bool SlotItemContainer::ReplaceItem(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                                    bool oldRequired)
{
    size_t index = 0;
    const ItemRecord* old = oldItem != nullptr ? FindItem(oldItem, index) : nullptr;
    if (old == nullptr && oldRequired)
    {
        return false;
    }
    const SlotItemBag* bag = Bag(item);
    // Everything is checked while the old item is still held, because its removal is not undone
    // further down.
    if (bag == nullptr || !IsOwnerKind(*bag) || !CanAddItem(item, oldItem, oldRequired, false))
    {
        return false;
    }
    // The old item must go first: AddItem asks for free slots, and without this its slots would
    // still count as used. The record that old points to no longer exists afterwards.
    if (old != nullptr && !RemoveItemAt(index))
    {
        return false;
    }
    return AddItem(item);
}

bool SlotItemContainer::Reserve(const PropertyBagGroup* item, const PropertyBagGroup* oldItem,
                                bool flag)
{
    if (!CanReserve(item, oldItem, flag))
    {
        return false;
    }
    const SlotItemBag* bag = Bag(item);
    size_t index = 0;
    if (oldItem != nullptr && FindItem(oldItem, index) != nullptr)
    {
        const SlotItemBag* oldBag = Bag(oldItem);
        // Booked only if the old item is really held. With total 4 and used 3, replacing a size 2
        // item by a size 3 one makes pending 2 and reserved 3, leaving 4 + 2 - 3 - 3 = 0 free.
        m_numSlotsPendingReplacement += oldBag != nullptr ? oldBag->slotSize : 0;
    }
    if (oldItem == nullptr && bag != nullptr && bag->canStack)
    {
        for (Reservation& reservation : m_reservations)
        {
            if (reservation.flag == flag && reservation.oldItem == nullptr &&
                reservation.item == item)
            {
                // A repeated reservation of a stackable item only raises the count and books no
                // slots. The count thus holds the repeats beyond the first, which is why a new
                // reservation starts at 0.
                ++reservation.count;
                return true;
            }
        }
    }
    m_numSlotsReserved += bag != nullptr ? bag->slotSize : 0;
    m_reservations.push_back({item, oldItem, flag, 0});
    return true;
}

bool SlotItemContainer::Unreserve(const PropertyBagGroup* oldItem, bool flag,
                                  const PropertyBagGroup* item)
{
    const SlotItemBag* bag = Bag(item);
    const auto at = std::find_if(m_reservations.begin(), m_reservations.end(),
                                 [&](const Reservation& reservation) {
                                     return reservation.flag == flag &&
                                            reservation.oldItem == oldItem &&
                                            reservation.item == item;
                                 });
    const int32_t size = bag != nullptr ? bag->slotSize : 0;
    // Both tests come before any sum is changed, so a failed release alters nothing, and the
    // reserved sum cannot fall below 0 here.
    if (at == m_reservations.end() || m_numSlotsReserved < size)
    {
        return false;
    }
    size_t index = 0;
    if (oldItem != nullptr && FindItem(oldItem, index) != nullptr)
    {
        const SlotItemBag* oldBag = Bag(oldItem);
        m_numSlotsPendingReplacement -= oldBag != nullptr ? oldBag->slotSize : 0;
    }
    // Releases mirror Reserve one by one. A reservation with count 2 takes three calls: two lower
    // the count, and the third gives the slots back and erases it.
    if (oldItem == nullptr && bag != nullptr && bag->canStack && at->count > 0)
    {
        --at->count;
        return true;
    }
    m_numSlotsReserved -= size;
    m_reservations.erase(at);
    return true;
}

void SlotItemContainer::Update()
{
    // An action may add or remove records while it runs: walk by index, updater by updater.
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        if (ActionUpdater* updater = m_items[i].updater.get())
        {
            updater->Update();
        }
    }
    // Recharges count down after the actions have run, so an item used by an action in this step
    // with a recharge time of 8 stands at 7 when the step ends.
    for (ItemRecord& record : m_items)
    {
        if (record.rechargeTicks > 0)
        {
            --record.rechargeTicks;
        }
    }
    // No updater of this walk is still running here, so the ones that were removed from within
    // their own update can be destroyed.
    m_retiredUpdaters.clear();
}

void SlotItemContainer::GetSyncToken(CRCBlock& block) const
{
    // The dictionary keys are looked up on the first call only and then shared by all containers.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_owner = key("OwnerID");
    static const Dictionary::Key s_total = key("NumSlotsTotal");
    static const Dictionary::Key s_count = key("SlotItemsCount");
    static const Dictionary::Key s_used = key("NumSlotsUsed");
    static const Dictionary::Key s_reservations = key("ReservationCount");
    static const Dictionary::Key s_reserved = key("NumSlotsReserved");
    static const Dictionary::Key s_pending = key("NumSlotsPendingReplacement");
    if (m_owner.GetKind() == OwnerPointer::OP_Entity && m_owner.GetEntity() != nullptr)
    {
        AddCRCValue(block, s_owner, m_owner.GetEntity()->GetID());
    }
    // Records and reservations enter by their number and slot sums; the items themselves, their
    // uses and their recharge are not folded in.
    AddCRCValues(block, CRCField{s_total, m_numSlotsTotal},
                 CRCField{s_count, static_cast<uint32_t>(m_items.size())},
                 CRCField{s_used, m_numSlotsUsed},
                 CRCField{s_reservations, static_cast<uint32_t>(m_reservations.size())},
                 CRCField{s_reserved, m_numSlotsReserved},
                 CRCField{s_pending, m_numSlotsPendingReplacement});
}

std::string SlotItemContainer::GetDebugString() const
{
    std::string text = "[Slot Items - available: " + std::to_string(GetFreeSlots()) +
                       " items:" + std::to_string(m_items.size()) + "]\n";
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const ItemRecord& record = m_items[i];
        text += ">" + std::to_string(i) + " PBG: " +
                (record.item != nullptr ? record.item->GetFilename() : std::string("<null>"));
        // -1 is the unlimited count; 0 is an empty item, printed as such.
        text += " remaining: " + (record.remainingUses == SlotItemBag::kUnlimitedUses
                                      ? std::string("<infinity>")
                                      : std::to_string(record.remainingUses));
        text += " replenish max: " + std::to_string(record.replenishMax) +
                " recharge ticks: " + std::to_string(record.rechargeTicks) + " using entity: " +
                (record.usingEntityID != 0 ? "(" + std::to_string(record.usingEntityID) + ")"
                                           : std::string("<all entities in squad>")) +
                "\n";
    }
    return text + "\n";
}

// Writes the counts first, because Load learns from them how many reservation and item chunks
// follow, reservations before items. The replenish maximum and the running actions are not
// written.
void SlotItemContainer::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("SLTC", kFolderVersion);
    chunky.WriteDataChunk("DATA", kDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_numSlotsTotal);
    out.WriteUInt32(static_cast<uint32_t>(m_items.size()));
    out.WriteInt32(m_numSlotsUsed);
    out.WriteInt32(m_numSlotsReserved);
    out.WriteInt32(m_numSlotsPendingReplacement);
    out.WriteUInt32(static_cast<uint32_t>(m_reservations.size()));
    chunky.PopChunk();
    for (const Reservation& reservation : m_reservations)
    {
        chunky.WriteDataChunk("RESI", kRecordVersion);
        WriteName(out, reservation.item);
        WriteName(out, reservation.oldItem);
        out.WriteBool(reservation.flag);
        out.WriteInt32(reservation.count);
        chunky.PopChunk();
    }
    for (const ItemRecord& record : m_items)
    {
        chunky.WriteFolderChunk("SLIT", kRecordVersion);
        chunky.WriteDataChunk("DATA", kRecordVersion);
        WriteName(out, record.item);
        out.WriteInt32(record.remainingUses);
        out.WriteUInt32(record.rechargeTicks);
        out.WriteUInt32(record.usingEntityID);
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

void SlotItemContainer::Load(fs::Chunky& chunky)
{
    if (chunky.ReadFolderChunk("SLTC", kFolderVersion).GetVersion() != kFolderVersion ||
        chunky.ReadDataChunk("DATA", kDataVersion).GetVersion() != kDataVersion)
    {
        throw fs::Chunky::Exception("SLTC: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Everything is read into a separate container and moved over at the very end, so an exception
    // on the way leaves this one as it was.
    SlotItemContainer loaded(m_owner);
    loaded.m_numSlotsTotal = in.ReadInt32();
    const uint32_t itemCount = in.ReadUInt32();
    loaded.m_numSlotsUsed = in.ReadInt32();
    loaded.m_numSlotsReserved = in.ReadInt32();
    loaded.m_numSlotsPendingReplacement = in.ReadInt32();
    const uint32_t reservationCount = in.ReadUInt32();
    chunky.PopChunk();
    if (itemCount > kMaxSavedRecords || reservationCount > kMaxSavedRecords)
    {
        throw fs::Chunky::Exception("SLTC: too many records");
    }
    for (uint32_t i = 0; i < reservationCount; ++i)
    {
        if (chunky.ReadDataChunk("RESI", kRecordVersion).GetVersion() != kRecordVersion)
        {
            throw fs::Chunky::Exception("RESI: unknown version");
        }
        Reservation reservation;
        reservation.item = ReadName(in);
        reservation.oldItem = ReadName(in);
        reservation.flag = in.ReadBool();
        reservation.count = in.ReadInt32();
        chunky.PopChunk();
        // The chunk is read to its end even when the blueprint is unknown, which keeps the stream
        // in step; only then is the reservation dropped.
        if (reservation.item != nullptr)
        {
            loaded.m_reservations.push_back(reservation);
        }
    }
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        if (chunky.ReadFolderChunk("SLIT", kRecordVersion).GetVersion() != kRecordVersion ||
            chunky.ReadDataChunk("DATA", kRecordVersion).GetVersion() != kRecordVersion)
        {
            throw fs::Chunky::Exception("SLIT: unknown version");
        }
        ItemRecord record;
        record.item = ReadName(in);
        record.remainingUses = in.ReadInt32();
        record.rechargeTicks = in.ReadUInt32();
        record.usingEntityID = in.ReadUInt32();
        chunky.PopChunk();
        chunky.PopChunk();
        // -1 is the unlimited count and passes; -2 and below are rejected.
        if (record.remainingUses < SlotItemBag::kUnlimitedUses)
        {
            throw fs::Chunky::Exception("SLIT: a negative use count");
        }
        // Each record keeps its own count; its maximum is the count it comes back with.
        record.replenishMax = record.remainingUses;
        // An item whose blueprint is gone or has no slot item bag is left out, so the records kept
        // all have a slot size.
        if (record.item != nullptr && Bag(record.item) != nullptr)
        {
            loaded.m_items.push_back(std::move(record));
        }
    }
    chunky.PopChunk();
    // The slot sums follow from what was kept (a dropped item frees its slots).
    int32_t used = 0;
    // Replaces the saved sum, which may include items left out above: a saved 5 with a dropped
    // item of size 2 becomes 3.
    for (const ItemRecord& record : loaded.m_items)
    {
        const SlotItemBag* bag = Bag(record.item);  // kept records have one
        used += bag != nullptr ? bag->slotSize : 0;
    }
    loaded.m_numSlotsUsed = used;
    *this = std::move(loaded);
}

// True with a null entity means that no bearer is needed, for an item without a weapon or with an
// accessory. False means the weapon cannot be carried: its type is neither accessory nor squad,
// the owner is not a squad, or no member could mount it.
bool GetSlotItemUsingEntity(const SlotItemBag& bag, const ConstOwnerPointer& owner, Entity*& entity)
{
    entity = nullptr;
    if (!bag.hasWeapon || bag.weapon.type == CombatExtInfo::kTypeAccessory)
    {
        return true;
    }
    if (bag.weapon.type != CombatExtInfo::kTypeSquad || owner.GetKind() != OwnerPointer::OP_Squad)
    {
        return false;
    }
    const Squad* squad = owner.GetSquad();
    entity =
        squad != nullptr ? FindEntityForSquadWeapon(*squad, bag.weapon, bag.hardpoint) : nullptr;
    return entity != nullptr;
}

// Does more than search: the member returned already has the weapon mounted, so a caller that then
// gives up must unmount it. Members are tried in the squad's order, and the first one alive, with
// a health extension and a hardpoint that accepts the weapon, gets it.
Entity* FindEntityForSquadWeapon(const Squad& squad, const CombatExtInfo::WeaponEntry& weapon,
                                 int32_t hardpointIndex)
{
    if (weapon.type != CombatExtInfo::kTypeSquad)
    {
        return nullptr;
    }
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* member = EntityByID(id);
        if (member == nullptr || !member->HasEntityFlag(Entity::EF_Alive) ||
            member->GetController() == nullptr ||
            member->GetController()->QI(EXTID_Health) == nullptr)
        {
            continue;
        }
        CombatExt* combat = CombatExt::Of(*member);
        WeaponHardPoint* hardpoint =
            combat != nullptr ? combat->FindHardpoint(hardpointIndex) : nullptr;
        if (hardpoint != nullptr && MountWeapon(*hardpoint, weapon))
        {
            return member;
        }
    }
    return nullptr;
}
