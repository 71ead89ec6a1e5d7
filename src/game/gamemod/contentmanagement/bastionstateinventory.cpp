// The survival state's wargear inventory: one row of six lists per hero, the moves between a
// hero's slots and its row, and the wargear a hero's levels and prestige levels grant.

#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

namespace
{
// The item's inventory list; -1 for no wargear or a kind no list holds.
int32_t KindOf(const PropertyBagGroup* wargear)
{
    const Wargear* bag = QueryOfGroupType<Wargear>(wargear);
    // Callers use the result to index a row's six lists, so a kind outside 0 to 5 has to become -1
    // here. Consumables get no special treatment; the code that stores items turns them away
    // itself.
    if (bag == nullptr || bag->kind < 0 || bag->kind >= BastionState::kKindCount)
    {
        return -1;
    }
    return bag->kind;
}

// Positions past the end count as free, which lets lists grow only when needed. The position must
// not be negative, since the cast would turn it into a huge index.
bool IsFree(const BastionState::InventoryList& list, int32_t position)
{
    return position >= static_cast<int32_t>(list.size()) ||
           !list[static_cast<size_t>(position)].has_value();
}

// The number of entries before the first free one.
int32_t FirstFree(const BastionState::InventoryList& list)
{
    int32_t position = 0;
    // The loop ends at the list's length at the latest, because that position is free by
    // definition. A list holding A, nothing, B gives 1; a list holding A, B gives 2, one past its
    // end.
    while (!IsFree(list, position))
    {
        ++position;
    }
    return position;
}
}  // namespace

// The pointer leads into m_inventory, whose number of rows changes only in ResetProgress.
BastionState::InventoryRow* BastionState::RowAt(int32_t row)
{
    return row >= 0 && row < static_cast<int32_t>(m_inventory.size())
               ? &m_inventory[static_cast<size_t>(row)]
               : nullptr;
}

const BastionState::InventoryRow* BastionState::RowAt(int32_t row) const
{
    return row >= 0 && row < static_cast<int32_t>(m_inventory.size())
               ? &m_inventory[static_cast<size_t>(row)]
               : nullptr;
}

const BastionWargearItem* BastionState::GetInventoryItem(int32_t row, int32_t kind,
                                                         int32_t position) const
{
    const InventoryRow* lists = RowAt(row);
    // Negative positions are turned away here because IsFree checks the upper end only.
    if (lists == nullptr || kind < 0 || kind >= kKindCount || position < 0)
    {
        return nullptr;
    }
    const InventoryList& list = (*lists)[static_cast<size_t>(kind)];
    if (IsFree(list, position))
    {
        return nullptr;
    }
    // The pointer is good only until the list grows or the entry is taken, so code that goes on to
    // change the inventory copies the item first.
    return &*list[static_cast<size_t>(position)];
}

int32_t BastionState::GetInventoryCount(int32_t row, int32_t kind) const
{
    const InventoryRow* lists = RowAt(row);
    if (lists == nullptr || kind < 0 || kind >= kKindCount)
    {
        return 0;
    }
    // This is the list's length, free positions included. Taking an item leaves its position
    // behind, so the count does not drop.
    return static_cast<int32_t>((*lists)[static_cast<size_t>(kind)].size());
}

bool BastionState::PutInventoryItem(int32_t row, const BastionWargearItem& item, int32_t position)
{
    InventoryRow* lists = RowAt(row);
    // The item's own blueprint picks the list, so each list holds items of one kind.
    // HeroOwnsWargear depends on this when it searches a single list.
    const int32_t kind = KindOf(item.m_PBG);
    if (lists == nullptr || kind < 0 || kind == kWargearConsumable)
    {
        return false;
    }
    InventoryList& list = (*lists)[static_cast<size_t>(kind)];
    // An occupied position keeps its item: the new one takes the first free position.
    if (position < 0 || !IsFree(list, position))
    {
        position = FirstFree(list);
    }
    // The limit is tested after the position is settled and before the list grows, so a refusal
    // changes nothing, also when a full list puts the first free position at 1024.
    if (position >= kMaxInventoryPositions)
    {
        return false;
    }
    if (position >= static_cast<int32_t>(list.size()))
    {
        // Positions skipped by the growth stay empty: position 5 in a list of 2 makes it 6 long,
        // with 2 to 4 free. The growth can move the entries, so the item passed in must live
        // outside this list.
        list.resize(static_cast<size_t>(position) + 1);
    }
    list[static_cast<size_t>(position)] = item;
    return true;
}

std::optional<BastionWargearItem> BastionState::TakeInventoryItem(int32_t row, int32_t kind,
                                                                  int32_t position)
{
    // This lookup checks row, kind and position together, so the row can be dereferenced below
    // without another test.
    if (GetInventoryItem(row, kind, position) == nullptr)
    {
        return std::nullopt;
    }
    std::optional<BastionWargearItem>& entry =
        (*RowAt(row))[static_cast<size_t>(kind)][static_cast<size_t>(position)];
    std::optional<BastionWargearItem> item = std::move(entry);
    // A moved-from optional still counts as holding a value; without the reset the position would
    // stay occupied.
    entry.reset();
    return item;
}

// A hero owns what lies in its row as well as what it wears, so that wargear in a slot is not
// granted a second time. Wargear without a file name counts as not owned.
bool BastionState::HeroOwnsWargear(int32_t row, const PropertyBagGroup* wargear) const
{
    const InventoryRow* lists = RowAt(row);
    if (lists == nullptr || wargear == nullptr || wargear->GetFilename().empty())
    {
        return false;
    }
    if (const int32_t kind = KindOf(wargear); kind >= 0)
    {
        for (const std::optional<BastionWargearItem>& item : (*lists)[static_cast<size_t>(kind)])
        {
            if (item.has_value() && item->m_PBG == wargear)
            {
                return true;
            }
        }
    }
    // A valid inventory row implies a hero record, since both vectors are filled together.
    const BastionHeroRecord& hero = *GetHeroRecord(row);
    for (int32_t slot = 0; slot < BastionHeroRecord::kSlotCount; ++slot)
    {
        const BastionWargearItem* item = hero.GetSlot(slot);
        if (item != nullptr && item->m_PBG == wargear)
        {
            return true;
        }
    }
    return false;
}

bool BastionState::CanEquipFromInventory(int32_t row, int32_t slot, int32_t kind,
                                         int32_t position) const
{
    const BastionWargearItem* item = GetInventoryItem(row, kind, position);
    // A non-null item proves that the row is valid, so the hero record needs no null test.
    return item != nullptr && slot >= 0 && slot < BastionHeroRecord::kSlotCount &&
           GetHeroRecord(row)->CanEquip(item->m_PBG, slot, nullptr);
}

void BastionState::ReturnToInventory(int32_t row, const BastionWargearList& removed,
                                     int32_t position, int32_t positionKind)
{
    for (size_t i = 0; i < removed.size(); ++i)
    {
        // Only the first item may claim the position, and only if it belongs to the list the
        // position refers to; a position number means nothing in another kind's list. If two items
        // come back, the second goes to the first free position of its own list.
        const bool toPosition = i == 0 && position >= 0 && KindOf(removed[i].m_PBG) == positionKind;
        PutInventoryItem(row, removed[i], toPosition ? position : -1);
    }
}

bool BastionState::EquipFromInventory(int32_t row, int32_t slot, int32_t kind, int32_t position)
{
    if (!CanEquipFromInventory(row, slot, kind, position))
    {
        return false;
    }
    // The item is taken out before the slot changes, which frees its position for what the slot
    // gives up. With A at position 3 and B of the same kind in the slot, B ends up at 3; a B of
    // another kind goes to its own list.
    const BastionWargearItem item = *TakeInventoryItem(row, kind, position);
    BastionWargearList removed;
    GetHeroRecord(row)->Equip(item.m_PBG, slot, &removed);
    ReturnToInventory(row, removed, position, kind);
    return true;
}

bool BastionState::UnequipToInventory(int32_t row, int32_t slot, int32_t position)
{
    BastionHeroRecord* hero = GetHeroRecord(row);
    // A position no list can reach would drop the item put there.
    if (hero == nullptr || hero->GetSlot(slot) == nullptr || position >= kMaxInventoryPositions)
    {
        return false;
    }
    BastionWargearList removed;
    hero->Unequip(slot, &removed);
    // The first removed item's own kind is passed, so its position request holds whatever that
    // kind is. The empty test guards front(), which must not be called on an empty list. If the
    // position is occupied, PutInventoryItem falls back to the first free one.
    ReturnToInventory(row, removed, position, removed.empty() ? -1 : KindOf(removed.front().m_PBG));
    return true;
}

bool BastionState::SwapEquippedWithInventory(int32_t row, int32_t slot, int32_t kind,
                                             int32_t position)
{
    BastionHeroRecord* hero = GetHeroRecord(row);
    if (hero == nullptr || slot < 0 || slot >= BastionHeroRecord::kSlotCount ||
        GetInventoryItem(row, kind, position) == nullptr)
    {
        return false;
    }
    // An item no slot can hold would be taken out and equipped nowhere: it stays.
    if (!hero->HasSlotFor(GetInventoryItem(row, kind, position)->m_PBG))
    {
        return false;
    }
    // Copied out first, because the changes that follow may reuse this position.
    const BastionWargearItem item = *TakeInventoryItem(row, kind, position);
    BastionWargearList removed;
    // The slot is emptied before the new item is equipped, and both calls get the same list.
    // ReturnToInventory then puts back what that list holds, the first item at the position just
    // vacated if its kind fits.
    hero->Unequip(slot, &removed);
    hero->Equip(item.m_PBG, slot, &removed);
    ReturnToInventory(row, removed, position, kind);
    return true;
}

bool BastionState::MoveInventoryItem(int32_t row, int32_t kind, int32_t from, int32_t to)
{
    InventoryRow* lists = RowAt(row);
    if (lists == nullptr || kind < 0 || kind >= kKindCount || from < 0 || to < 0 ||
        from >= kMaxInventoryPositions || to >= kMaxInventoryPositions)
    {
        return false;
    }
    InventoryList& list = (*lists)[static_cast<size_t>(kind)];
    const int32_t size = static_cast<int32_t>(list.size());
    // Inside the list a plain swap covers every case, including a free position on either side and
    // equal positions.
    if (from < size && to < size)
    {
        std::swap(list[static_cast<size_t>(from)], list[static_cast<size_t>(to)]);
        return true;
    }
    // One position lies beyond the list: the occupied one inside moves out to it.
    const int32_t inside = from < size ? from : to;
    const int32_t outside = from < size ? to : from;
    // With both positions beyond the end, "inside" is one of them and is refused here. A free
    // inside position leaves nothing to move.
    if (inside >= size || IsFree(list, inside))
    {
        return false;
    }
    // In a list of 3, moving 1 to 5 grows it to 6 and leaves 1, 3 and 4 free. Moving 5 to 1 has
    // the same result, since the operation is an exchange. Indexes are used throughout because the
    // resize can move the entries.
    list.resize(static_cast<size_t>(outside) + 1);
    list[static_cast<size_t>(outside)] = std::move(list[static_cast<size_t>(inside)]);
    list[static_cast<size_t>(inside)].reset();
    return true;
}

void BastionState::ClearInventoryRow(int32_t row)
{
    if (InventoryRow* lists = RowAt(row))
    {
        for (InventoryList& list : *lists)
        {
            // The lists are emptied but the row stays, which keeps the rows aligned with m_heroes.
            list.clear();
        }
    }
}

void BastionState::GrantStartingWargear(const PropertyBagGroup* hero)
{
    const int32_t row = FindHeroRow(hero);
    const BastionTuning::Hero* entry = m_tuning.FindHero(hero);
    if (row < 0 || entry == nullptr)
    {
        return;
    }
    const BastionHeroRecord& record = *GetHeroRecord(row);
    const auto grant = [&](const std::vector<BastionTuning::GroupList>& lists, int32_t upTo)
    {
        // The lists are indexed by level, starting at 1, so entry 0 is not granted. A hero of
        // level 3 with lists 0 to 2 gets lists 1 and 2, and prestige 0 grants nothing.
        for (int32_t n = 1; n <= upTo && n < static_cast<int32_t>(lists.size()); ++n)
        {
            for (const PropertyBagGroup* wargear : lists[static_cast<size_t>(n)])
            {
                // The ownership test makes the grant repeatable: a second call, or wargear named
                // in both a level and a prestige list, adds no duplicate.
                if (KindOf(wargear) >= 0 && KindOf(wargear) != kWargearConsumable &&
                    !HeroOwnsWargear(row, wargear))
                {
                    BastionWargearItem item;
                    item.m_PBG = wargear;
                    PutInventoryItem(row, item, -1);
                }
            }
        }
    };
    // Levels come from the hero's record, so what is granted depends on the experience and
    // prestige it holds at the time of the call.
    grant(entry->levelWargear, record.GetLevel());
    grant(entry->prestigeWargear, record.GetPrestigeLevel());
}
