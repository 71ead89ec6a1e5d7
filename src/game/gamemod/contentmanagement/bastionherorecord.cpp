// A survival hero's levels, prestige, race, wargear slots with their equipping rules, its
// requirement context, its sync-token entries and its save form.

#include "game/gamemod/contentmanagement/bastionherorecord.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingdata.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/squadlevelingextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"

// The constant is passed as the flags argument of the wargear and prerequisite checks below; the
// build stops if it and the prerequisite kind drift apart.
static_assert(BastionHeroRecord::kOtherHeroFlag == PK_Achievement);

namespace
{
using BlueprintList = std::vector<const PropertyBagGroup*>;

const Wargear* WargearOf(const PropertyBagGroup* group)
{
    return QueryOfGroupType<Wargear>(group);
}

// The level thresholds a record reads: those of its owning state's tuning; for a record of no
// state (a match's player hero, the same on every station) the loaded survival levelling
// table, else the active state's tuning; level 0 only when there is none.
class LevelTable
{
public:
    // Sets at most one of the two sources, and the getters ask the tuning first. With neither set
    // they answer level 0 and threshold 0. The pointers are borrowed, so a table is built for one
    // call and not kept.
    explicit LevelTable(const BastionState* owner)
    {
        const ModTuning::LevelingData* leveling =
            owner == nullptr ? GetLevelingTuningBag() : nullptr;
        if (leveling != nullptr)
        {
            m_table = &leveling->survival.rows;
            return;
        }
        if (owner == nullptr)
        {
            owner = BastionState::GetActive();
        }
        if (owner != nullptr)
        {
            m_tuning = &owner->GetTuning();
        }
    }

    int32_t GetLastLevel() const
    {
        // Levels count from 0, so a tuning of 10 levels ends at level 9.
        return m_tuning != nullptr  ? m_tuning->GetLevelCount() - 1
               : m_table != nullptr ? static_cast<int32_t>(m_table->GetLastIndex())
                                    : 0;
    }
    float GetThreshold(int32_t level) const
    {
        // A negative level reads row 0; without this the cast to uint32_t below would turn -1 into
        // a huge row index.
        level = std::max(level, 0);
        return m_tuning != nullptr  ? m_tuning->GetLevelThreshold(level)
               : m_table != nullptr ? m_table->GetRow(static_cast<uint32_t>(level)).requiredXP
                                    : 0.0f;
    }
    // The last level whose threshold is not above the experience, as the tuning finds it (the
    // table's own search may stop at any of several equal thresholds).
    int32_t FindLevel(float experience) const
    {
        if (m_tuning != nullptr)
        {
            return m_tuning->FindLevel(experience);
        }
        // NaN compares false with each threshold, so the search below would run to the end and
        // report the last level.
        if (m_table == nullptr || std::isnan(experience))
        {
            return 0;
        }
        const std::vector<LevelXPTable::Row>& rows = m_table->Rows();
        // Finds the first row above the experience; the level is the row before it. With
        // thresholds 0, 100, 100, 250 and experience 100 that is row 3, so level 2. Experience
        // below the first threshold gives -1, which is raised to 0.
        const auto above = std::upper_bound(rows.begin(), rows.end(), experience,
                                            [](float value, const LevelXPTable::Row& row)
                                            { return value < row.requiredXP; });
        return std::max(static_cast<int32_t>(above - rows.begin()) - 1, 0);
    }

private:
    const BastionTuning* m_tuning = nullptr;
    const LevelXPTable* m_table = nullptr;
};

// The hero blueprint's own level cap; -1 for none.
int32_t BlueprintMaxLevel(const PropertyBagGroup* hero)
{
    const SquadLevelingExtInfo* leveling =
        hero != nullptr ? QueryOfGroupType<SquadLevelingExtInfo>(hero) : nullptr;
    // A cap of 0 is a real cap that holds the hero at level 0; a negative one means no cap.
    return leveling != nullptr && leveling->maxLevel >= 0 ? leveling->maxLevel : -1;
}

// The default wargear of the hero blueprint's first loadout entry; null when it has none.
const WargearExtInfo* LoadoutWargearOf(const PropertyBagGroup* hero)
{
    const SquadLoadoutExtInfo* loadout = QueryOfGroupType<SquadLoadoutExtInfo>(hero);
    const PropertyBagGroup* entity = loadout != nullptr ? loadout->GetUnitEBP(0) : nullptr;
    return entity != nullptr ? QueryWargearExtInfo(*entity) : nullptr;
}

// The defaults the loadout wargear offers a hero of the context's level.
BlueprintList DefaultsOf(const WargearExtInfo* defaults, const PrerequisiteRecord& context)
{
    BlueprintList items;
    if (defaults == nullptr)
    {
        return items;
    }
    const size_t count = defaults->GetDefaultWargearCountForRecord(context, context.level);
    for (size_t i = 0; i < count; ++i)
    {
        // The count may include positions that yield no item for this context; those are skipped,
        // so the list holds no null.
        if (const PropertyBagGroup* item =
                defaults->GetDefaultWargearForRecord(context, i, context.level))
        {
            items.push_back(item);
        }
    }
    return items;
}

// Whether the item may sit in the slot at all: its kind's slot (a weapon in either weapon
// slot, an accessory in any accessory slot).
bool KindFitsSlot(WargearKind kind, int32_t slot)
{
    switch (kind)
    {
        case kWargearWeapon:
            return slot == BastionHeroRecord::kWeapon1 || slot == BastionHeroRecord::kWeapon2;
        case kWargearArmour:
            return slot == BastionHeroRecord::kArmour;
        case kWargearAccessory:
            // Accessory slots are the first indexes, 0 to kAccessorySlots - 1, which is why a
            // plain range test is enough here and in the methods below.
            return slot >= 0 && slot < BastionHeroRecord::kAccessorySlots;
        case kWargearCommanderAccessory:
            return slot == BastionHeroRecord::kCommanderAccessory;
        default:
            return false;
    }
}
}  // namespace

BastionHeroRecord::BastionHeroRecord(const PropertyBagGroup* hero) : m_blueprint(hero)
{
    // Needs the blueprint, which the initializer list has already set: the loadout, the level cap
    // and each slot rule are read from it.
    EquipDefaults();
}

// The owner is deliberately absent from the list: a copy does not become a record of the source's
// state.
BastionHeroRecord::BastionHeroRecord(const BastionHeroRecord& other)
    : m_blueprint(other.m_blueprint),
      m_experience(other.m_experience),
      m_prestigeLevel(other.m_prestigeLevel),
      m_attributePoints(other.m_attributePoints),
      m_slots(other.m_slots)
{
}

// The record keeps its own m_owner, so after an assignment its levels are still read from the
// state it belongs to.
BastionHeroRecord& BastionHeroRecord::operator=(const BastionHeroRecord& other)
{
    m_blueprint = other.m_blueprint;
    m_experience = other.m_experience;
    m_prestigeLevel = other.m_prestigeLevel;
    m_attributePoints = other.m_attributePoints;
    m_slots = other.m_slots;
    return *this;
}

void BastionHeroRecord::Reset()
{
    m_blueprint = nullptr;
    // Written directly and not through SetExperience, so a reset leaves the owning state's
    // inventory alone.
    m_experience = 0.0f;
    m_prestigeLevel = 0;
    m_attributePoints.Clear();
    ClearSlots();
}

void BastionHeroRecord::ClearSlots()
{
    m_slots.fill(BastionWargearItem{});
}

bool BastionHeroRecord::SetPrestigeLevel(int32_t level)
{
    // A level out of range is refused, not clamped; the old level stays and the caller learns it
    // from the result.
    if (level < 0 || level > kMaxPrestigeLevel)
    {
        return false;
    }
    m_prestigeLevel = level;
    return true;
}

// ---- Levels ------------------------------------------------------------------------------

int32_t BastionHeroRecord::GetLevel() const
{
    const int32_t level = LevelTable(m_owner).FindLevel(m_experience);
    const int32_t cap = BlueprintMaxLevel(m_blueprint);
    // The experience may reach further than the blueprint allows: a total worth level 12 under a
    // cap of 10 gives level 10.
    return cap >= 0 ? std::min(level, cap) : level;
}

int32_t BastionHeroRecord::GetMaxLevel() const
{
    const int32_t last = LevelTable(m_owner).GetLastLevel();
    const int32_t cap = BlueprintMaxLevel(m_blueprint);
    // The lower of the two limits, so a cap beyond the table still ends at the table's last level.
    return cap >= 0 ? std::min(cap, last) : last;
}

float BastionHeroRecord::GetMaxExperience() const
{
    // The experience needed to reach the top level, which is also the ceiling that AddExperience
    // and SetExperience store.
    return LevelTable(m_owner).GetThreshold(GetMaxLevel());
}

float BastionHeroRecord::GetLevelProgress() const
{
    const int32_t level = GetLevel();
    // Returns before the level + 1 lookup below, which at the last level would ask for a threshold
    // past the end.
    if (level >= GetMaxLevel())
    {
        return 1.0f;
    }
    const LevelTable table(m_owner);
    const float t0 = table.GetThreshold(level);
    const float span = std::max(table.GetThreshold(level + 1) - t0, 0.0f);
    // Two equal thresholds leave nothing to divide by, so the step counts as complete.
    if (span < 0.000001f)
    {
        return 1.0f;
    }
    // The share of the way to the next level: with thresholds 100 and 300, experience 150 gives 50
    // / 200 = 0.25.
    return std::clamp(std::max(m_experience - t0, 0.0f) / span, 0.0f, 1.0f);
}

void BastionHeroRecord::AddExperience(float amount)
{
    // Experience beyond the top level is dropped, not banked: 900 plus 250 under a maximum of 1000
    // stores 1000. Unlike SetExperience, this never touches the equipment.
    m_experience = std::min(m_experience + amount, GetMaxExperience());
}

void BastionHeroRecord::SetExperience(float experience)
{
    const float old = m_experience;
    m_experience = std::min(experience, GetMaxExperience());
    // Compared after the clamp, so only a real drop in the stored value goes on to the wargear
    // reset. A record without an owner has no inventory to reset and stops here too.
    if (!(m_experience < old) || m_owner == nullptr)
    {
        return;
    }
    BastionState& state = *m_owner;
    const int32_t row = state.FindHeroRow(m_blueprint);
    // The state's row must hold this very object; otherwise lowering the experience of some other
    // record of the same hero would strip the one in the state.
    if (row < 0 || state.GetHeroRecord(row) != this)
    {
        return;
    }
    // The order matters: the slots are emptied first so that anything they put into the inventory
    // row is cleared with it, and the starting wargear is granted last so that the clear cannot
    // take it away.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        state.UnequipToInventory(row, slot, -1);
    }
    state.ClearInventoryRow(row);
    state.GrantStartingWargear(m_blueprint);
}

void BastionHeroRecord::Prestige()
{
    if (!CanPrestige())
    {
        return;
    }
    // Raised before the experience falls, so the state calls made by SetExperience already see the
    // new prestige level.
    ++m_prestigeLevel;
    SetExperience(0.0f);
}

// The race is found by its name inside the blueprint's file name, ignoring ASCII case. The first
// match in the setup's order wins, so a race name contained in another one depends on that order.
uint8_t BastionHeroRecord::GetRaceId() const
{
    const ModSetup* setup = ModSetup::Instance();
    if (m_blueprint == nullptr || setup == nullptr)
    {
        return kNoRace;
    }
    const std::string file = base::ToLowerAscii(m_blueprint->GetFilename());
    for (size_t i = 0; i < setup->GetRaceCount(); ++i)
    {
        const uint8_t id = setup->GetRaceIDAt(i);
        const RaceBlueprint* race = setup->GetRaceBlueprint(id);
        // An empty name must be skipped: it is found in any string and would claim each hero that
        // reaches it.
        if (race != nullptr && !race->name.empty() &&
            file.find(base::ToLowerAscii(race->name)) != std::string::npos)
        {
            return id;
        }
    }
    return kNoRace;
}

// ---- Slots -------------------------------------------------------------------------------

const BastionWargearItem* BastionHeroRecord::GetSlot(int32_t index) const
{
    // An empty slot and an index outside the range both answer null. The pointer otherwise
    // returned is to the live slot, so later equipment changes show through it.
    if (index < 0 || index >= kSlotCount || SlotAt(index).m_PBG == nullptr)
    {
        return nullptr;
    }
    return &SlotAt(index);
}

// Stores the item as given, with no check of kind, requirements or weapon exclusivity; an index
// outside the range is ignored. ValidateEquipment is what applies those rules.
void BastionHeroRecord::SetSlot(int32_t index, const BastionWargearItem& item)
{
    if (index >= 0 && index < kSlotCount)
    {
        SlotAt(index) = item;
    }
}

int32_t BastionHeroRecord::FirstFreeAccessorySlot() const
{
    for (int32_t slot = 0; slot < kAccessorySlots; ++slot)
    {
        if (SlotAt(slot).m_PBG == nullptr)
        {
            return slot;
        }
    }
    // One past the last accessory slot means "all full"; EquipWargear and CanEquip both test for
    // this value before using the result as an index.
    return kAccessorySlots;
}

// Places the item without asking whether the hero meets its requirements; callers check before or
// validate after. What it pushes out goes to the list, and an item with no bag or no slot changes
// nothing.
void BastionHeroRecord::EquipWargear(const PropertyBagGroup* wargear, int32_t index,
                                     BastionWargearList* removed, bool isDefault)
{
    const Wargear* bag = WargearOf(wargear);
    if (bag == nullptr)
    {
        return;
    }
    int32_t target = -1;
    switch (bag->kind)
    {
        case kWargearWeapon:
        {
            // A weapon for neither weapon slot goes nowhere and pushes nothing out.
            const int32_t position = bag->GetSlot(m_blueprint);
            target = position == 0 ? kWeapon1 : position == 1 ? kWeapon2 : -1;
            const Wargear* first = WargearOf(SlotAt(kWeapon1).m_PBG);
            const Wargear* second = WargearOf(SlotAt(kWeapon2).m_PBG);
            // An exclusive weapon tolerates no second one, whether it is the new item or already
            // worn. With an exclusive weapon in kWeapon1, a new weapon for kWeapon2 empties both
            // slots and then takes kWeapon2.
            if (target >= 0 && (bag->IsExclusive(m_blueprint) ||
                                (first != nullptr && first->IsExclusive(m_blueprint)) ||
                                (second != nullptr && second->IsExclusive(m_blueprint))))
            {
                UnequipSlot(kWeapon1, removed);
                UnequipSlot(kWeapon2, removed);
            }
            break;
        }
        case kWargearArmour:
            target = kArmour;
            break;
        case kWargearCommanderAccessory:
            target = kCommanderAccessory;
            break;
        case kWargearAccessory:
            // The requested slot is used when it is an accessory slot, else the first free one;
            // when all are full the item replaces kAccessory1, the slot CanEquip reports as
            // displaced.
            target = index >= 0 && index < kAccessorySlots ? index : FirstFreeAccessorySlot();
            target = target == kAccessorySlots ? kAccessory1 : target;
            break;
        default:
            break;
    }
    if (target < 0)
    {
        return;
    }
    // Does nothing for a weapon slot already emptied above, so an item is not listed twice.
    UnequipSlot(target, removed);
    BastionWargearItem& slot = SlotAt(target);
    slot.m_PBG = wargear;
    slot.m_IsNew = false;
    slot.m_IsDefault = isDefault;
}

void BastionHeroRecord::UnequipSlot(int32_t index, BastionWargearList* removed)
{
    if (index < 0 || index >= kSlotCount || SlotAt(index).m_PBG == nullptr)
    {
        return;
    }
    // Defaults are not handed back: EquipDefaults creates them again when needed, so passing them
    // on would give the caller an extra item each time.
    if (removed != nullptr && !SlotAt(index).m_IsDefault)
    {
        removed->push_back(SlotAt(index));
    }
    SlotAt(index) = BastionWargearItem{};
}

// Takes defaults off without reporting them, so that they neither hold slots nor count as worn
// while the real equipment changes. EquipDefaults fills the gaps afterwards.
void BastionHeroRecord::RemoveDefaults()
{
    for (BastionWargearItem& slot : m_slots)
    {
        if (slot.m_IsDefault)
        {
            slot = BastionWargearItem{};
        }
    }
}

void BastionHeroRecord::ValidateEquipment(BastionWargearList* removed)
{
    // One accessory count for the whole call, over every pass.
    int32_t accessories = 0;
    size_t before = 0;
    do
    {
        // Taking one item off can break the requirements of another already passed, so the slots
        // are walked again as long as the list grew. Each further pass needs a removal, so the
        // loop ends. Without a list there is one pass.
        before = removed != nullptr ? removed->size() : 0;
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            const BastionWargearItem& item = SlotAt(slot);
            if (item.m_PBG == nullptr)
            {
                continue;
            }
            const Wargear* bag = WargearOf(item.m_PBG);
            // The kind is tested separately because CanEquip does not compare it with the slot.
            // CanEquip sees the item while it is still worn, so it counts in its own requirement
            // context.
            if (bag == nullptr || !KindFitsSlot(bag->kind, slot) ||
                !CanEquip(item.m_PBG, slot, nullptr))
            {
                UnequipSlot(slot, removed);
            }
            else if (slot < kAccessorySlots && ++accessories > kAccessorySlots)
            {
                UnequipSlot(slot, removed);
            }
        }
    } while (removed != nullptr && removed->size() > before);
    // Runs last, so defaults only take places the remaining items leave free.
    EquipDefaults();
}

void BastionHeroRecord::EquipDefaults()
{
    // The list of offers is fixed before the first item goes on, while CanEquip below builds a
    // fresh context for each, including the defaults just added.
    for (const PropertyBagGroup* item :
         DefaultsOf(LoadoutWargearOf(m_blueprint), BuildRequirementContext()))
    {
        std::vector<int32_t> displaced;
        // A default must not push anything out, so it goes on only when nothing would be
        // displaced. Of two defaults for one slot, the first wins.
        if (CanEquip(item, -1, &displaced) && displaced.empty())
        {
            EquipWargear(item, -1, nullptr, true);
        }
    }
}

// Tells whether the hero may wear the item and, if asked, which slots would be emptied for it. The
// index matters only for that list, and only for an accessory. On false the list is left as it
// was, so read it only after true.
bool BastionHeroRecord::CanEquip(const PropertyBagGroup* wargear, int32_t index,
                                 std::vector<int32_t>* displaced) const
{
    // HasSlotFor also rejects an item without a wargear bag, which lets the code below use the bag
    // unchecked.
    if (m_blueprint == nullptr || !HasSlotFor(wargear))
    {
        return false;
    }
    const Wargear* bag = WargearOf(wargear);
    const int32_t position = bag->kind == kWargearWeapon ? bag->GetSlot(m_blueprint) : 0;
    const BastionState* active = BastionState::GetActive();
    // Heroes are compared by address, so a copy of the selected hero also gets the flag. With no
    // active state there is no flag.
    const uint32_t flags =
        active != nullptr && active->GetSelectedHero() != this ? kOtherHeroFlag : 0u;
    if (!CheckWargearRequirementsForRecord(wargear, BuildRequirementContext(), nullptr, flags))
    {
        return false;
    }
    if (displaced == nullptr)
    {
        return true;
    }
    displaced->clear();
    const auto addOccupied = [this, displaced](int32_t slot)
    {
        if (SlotAt(slot).m_PBG != nullptr)
        {
            displaced->push_back(slot);
        }
    };
    switch (bag->kind)
    {
        case kWargearWeapon:
            // An exclusive weapon needs both weapon slots, so each occupied one is listed.
            if (bag->IsExclusive(m_blueprint))
            {
                addOccupied(kWeapon1);
                addOccupied(kWeapon2);
            }
            else
            {
                const int32_t own = position == 0 ? kWeapon1 : kWeapon2;
                const int32_t other = position == 0 ? kWeapon2 : kWeapon1;
                const Wargear* otherBag = WargearOf(SlotAt(other).m_PBG);
                addOccupied(own);
                // The other weapon stays unless it is exclusive itself. For a new weapon of
                // position 0, the item in kWeapon2 is listed only in that case.
                if (otherBag != nullptr && otherBag->IsExclusive(m_blueprint))
                {
                    displaced->push_back(other);
                }
            }
            break;
        case kWargearArmour:
            addOccupied(kArmour);
            break;
        case kWargearCommanderAccessory:
            addOccupied(kCommanderAccessory);
            break;
        default:  // accessory
            if (index >= 0 && index < kAccessorySlots)
            {
                addOccupied(index);
            }
            else if (FirstFreeAccessorySlot() == kAccessorySlots)
            {
                displaced->push_back(kAccessory1);
            }
            break;
    }
    return true;
}

bool BastionHeroRecord::HasSlotFor(const PropertyBagGroup* wargear) const
{
    const Wargear* bag = WargearOf(wargear);
    // Relies on the order of the WargearKind values: a kind above the commander accessory has no
    // slot on a hero.
    if (bag == nullptr || bag->kind > kWargearCommanderAccessory)
    {
        return false;
    }
    // Only weapons have a position to check. Other kinds take 0 and pass, while a weapon that
    // reports anything but 0 or 1 fits neither slot.
    const int32_t position = bag->kind == kWargearWeapon ? bag->GetSlot(m_blueprint) : 0;
    return position == 0 || position == 1;
}

void BastionHeroRecord::Equip(const PropertyBagGroup* wargear, int32_t index,
                              BastionWargearList* removed)
{
    // Defaults go first and return during validation. A default weapon thus survives the equipping
    // of an accessory, but gives way to a real weapon for its slot. An item whose requirements
    // fail is placed, then taken off again by ValidateEquipment and handed back in the list.
    RemoveDefaults();
    EquipWargear(wargear, index, removed, false);
    ValidateEquipment(removed);
}

void BastionHeroRecord::Unequip(int32_t index, BastionWargearList* removed)
{
    // If the slot holds a default, this already empties it and the next call finds nothing;
    // validation may then put a default back.
    RemoveDefaults();
    UnequipSlot(index, removed);
    ValidateEquipment(removed);
}

// ---- What the hero wears -----------------------------------------------------------------

void BastionHeroRecord::CollectEquipped(std::vector<const PropertyBagGroup*>& out,
                                        int32_t kind) const
{
    // Appends in slot order and keeps what the list already holds; CollectAvailableWargear relies
    // on that.
    for (const BastionWargearItem& slot : m_slots)
    {
        const Wargear* bag = WargearOf(slot.m_PBG);
        if (bag != nullptr && (kind == kAllKinds || bag->kind == kind))
        {
            out.push_back(slot.m_PBG);
        }
    }
}

void BastionHeroRecord::CollectWeapons(std::vector<const PropertyBagGroup*>& out) const
{
    for (const int32_t slot : {kWeapon1, kWeapon2})
    {
        if (const Wargear* bag = WargearOf(SlotAt(slot).m_PBG))
        {
            // One wargear item can stand for several weapons, so the result may be longer than the
            // number of weapon slots.
            for (const PropertyBagGroup* weapon : bag->GetWeapons(m_blueprint))
            {
                if (weapon != nullptr)
                {
                    out.push_back(weapon);
                }
            }
        }
    }
}

void BastionHeroRecord::CollectAvailableWargear(const WargearExtInfo* loadoutWargear,
                                                std::vector<const PropertyBagGroup*>& out) const
{
    // Marks where this call's items begin, so anything the caller already had in the list takes no
    // part in the context or the conflict test.
    const size_t first = out.size();
    CollectEquipped(out, kAllKinds);
    // Built by hand, because BuildRequirementContext calls this method and the two would recurse
    // without end. It carries only the worn items, as the available ones are still being worked
    // out.
    PrerequisiteRecord context;
    context.effectiveSquad = m_blueprint;
    context.baseSquad = m_blueprint;
    context.level = GetLevel();
    context.attributePoints = &m_attributePoints;
    context.wargear[0].assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    CollectWeapons(context.weapons);
    for (const PropertyBagGroup* item : DefaultsOf(loadoutWargear, context))
    {
        const Wargear* bag = WargearOf(item);
        const auto fits = [&](const PropertyBagGroup* listed)
        {
            const Wargear* other = WargearOf(listed);
            // A default is left out when it is already listed or would share a slot with a listed
            // item.
            return listed != item &&
                   (other == nullptr || !WargearSlotsConflict(m_blueprint, *bag, *other, false));
        };
        if (bag != nullptr &&
            std::all_of(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), fits))
        {
            out.push_back(item);
        }
    }
}

PrerequisiteRecord BastionHeroRecord::BuildRequirementContext() const
{
    PrerequisiteRecord context;
    context.effectiveSquad = m_blueprint;
    context.baseSquad = m_blueprint;
    context.level = GetLevel();
    // Points into this record, so a context must not outlive the hero it was built from and sees
    // later changes to the points.
    context.attributePoints = &m_attributePoints;
    CollectWeapons(context.weapons);
    // List 0 holds what is worn; list 1, filled below, holds the same items plus the loadout
    // defaults that would fit beside them.
    CollectEquipped(context.wargear[0], kAllKinds);
    std::vector<const PropertyBagGroup*> available;
    CollectAvailableWargear(LoadoutWargearOf(m_blueprint), available);
    context.wargear[1] = std::move(available);
    return context;
}

// The caller supplies the context, so one built context can serve many prerequisite lists. It has
// to be rebuilt once the level or equipment changes.
bool BastionHeroRecord::CheckRequirements(const PrerequisiteList& prerequisites,
                                          const PrerequisiteRecord& context) const
{
    const BastionState* active = BastionState::GetActive();
    const uint32_t flags =
        active != nullptr && active->GetSelectedHero() != this ? kOtherHeroFlag : 0u;
    return CheckPrerequisiteListForRecord(prerequisites, context, flags, Prerequisite::kReasonAll);
}

// ---- Sync token and save form --------------------------------------------------------------

void BastionHeroRecord::AppendChecksum(CRCBlock& block) const
{
    // These names never change, so their keys are looked up once. The hero's own key depends on
    // the blueprint and is looked up on each call.
    static const Dictionary::Key s_experience = keyedCRCEntry::s_dictionary.GetKey("m_experience");
    static const Dictionary::Key s_prestige = keyedCRCEntry::s_dictionary.GetKey("m_prestigeLevel");
    static const Dictionary::Key s_points =
        keyedCRCEntry::s_dictionary.GetKey("m_totalDiscretionaryAttributePoints");
    static const Dictionary::Key s_wargear = keyedCRCEntry::s_dictionary.GetKey("EquippedWargear");
    // Opens the section that encloses all of the hero's entries. A record without a blueprint
    // still opens one, so the pops below stay balanced.
    PushCRCSection(block,
                   keyedCRCEntry::s_dictionary.GetKey(
                       m_blueprint != nullptr ? m_blueprint->GetFilename().c_str() : "NULL"));
    AddCRCValues(block, CRCField{s_experience, m_experience},
                 CRCField{s_prestige, m_prestigeLevel});
    PushCRCSection(block, s_points);
    m_attributePoints.AddToChecksum(block);
    PopCRCSection(block);
    PushCRCSection(block, s_wargear);
    // Empty slots are added too, so the number and order of the slot entries do not depend on what
    // is worn.
    for (const BastionWargearItem& slot : m_slots)
    {
        slot.AddToSyncToken(block);
    }
    PopCRCSection(block);
    PopCRCSection(block);
}

// The slots follow in array order with no count, so a change to their number or order needs a new
// version. Blueprint and attribute points are not written; the reader must already have the hero.
void BastionHeroRecord::Serialize(fs::ByteStreamAdapter& out) const
{
    out.WriteUInt32(kVersion);
    out.WriteFloat(m_experience);
    out.WriteInt32(m_prestigeLevel);
    for (const BastionWargearItem& slot : m_slots)
    {
        slot.Save(out);
    }
}

// Blueprint and owner have to be set beforehand, as the closing validation reads levels and slot
// rules through them; without a blueprint CanEquip refuses each item.
void BastionHeroRecord::Deserialize(fs::ByteStreamAdapter& in)
{
    const uint32_t version = in.ReadUInt32();
    // Thrown before a field is touched. Lower version numbers are accepted and read with this same
    // layout.
    if (version > kVersion)
    {
        throw fs::ByteStream::Exception("BastionHeroRecord: unknown version " +
                                        std::to_string(version));
    }
    m_experience = in.ReadFloat();
    m_prestigeLevel = in.ReadInt32();
    for (BastionWargearItem& slot : m_slots)
    {
        // Cleared first, so nothing of the item worn before the load can remain in the slot.
        slot = BastionWargearItem{};
        slot.Load(in);
    }
    // Items the hero may no longer wear are dropped, not returned, since there is no list to take
    // them; free slots then receive the defaults.
    ValidateEquipment(nullptr);
}
