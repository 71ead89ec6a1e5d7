// The wargear slots of a campaign squad: which item goes where, what it pushes out, the checks
// after every change (requirements, usable accessory slots, default wargear), the accessory slot
// count, and the wargear and weapon lists the stats, bonus points and requirement checks use.

#include <algorithm>

#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignsquad.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/actions/recursiveactiongatherer.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"

namespace
{
using BlueprintList = std::vector<const PropertyBagGroup*>;

// ValidateWargear counts whatever sits below this index as an accessory, so the named slots that
// follow must have indexes of 3 or more. The same value doubles as the "none free" result of
// GetFreeAccessorySlot.
constexpr int32_t kAccessorySlots = 3;  // slots 0, 1 and 2
constexpr int32_t kArmourSlot = CampaignSquad::Slot_Armor;
constexpr int32_t kCommanderAccessorySlot = CampaignSquad::Slot_CommanderAccessory;
constexpr int32_t kWeaponSlot1 = CampaignSquad::Slot_Weapon1;
constexpr int32_t kWeaponSlot2 = CampaignSquad::Slot_Weapon2;
// The requirement reason the abilities' slot modifiers are checked for.
constexpr int32_t kDisplayReasons = Prerequisite::kReasonDisplay;

const Wargear* WargearOf(const PropertyBagGroup* group)
{
    return QueryOfGroupType<Wargear>(group);
}

const Wargear* WargearOf(const WargearItemEntry* entry)
{
    return entry != nullptr ? WargearOf(entry->m_PBG) : nullptr;
}

bool IsLeaderBlueprint(const PropertyBagGroup* entity)
{
    return entity != nullptr && QueryLeaderExtInfo(*entity) != nullptr;
}

// The campaign tuning's entry for the blueprint in one of its accessory-slot maps; null when
// the blueprint is not listed or there is no tuning.
const ModTuning::CampaignData::AccessorySlotEntry* FindSlotEntry(
    const ModTuning::CampaignData::AccessorySlotMap& map, const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr)
    {
        return nullptr;
    }
    // The result points into the tuning's own map, so it is good only while that entry stays
    // there.
    const auto found = map.find(blueprint->GetID());
    return found != map.end() ? &found->second : nullptr;
}

// The default-item filter of an entity's wargear: weapons must match the squad's exclusive
// weapon kind, and nothing may conflict with an item already listed.
void AddDefaultWargearIfCompatible(const PropertyBagGroup* effective, const PropertyBagGroup* item,
                                   bool melee, bool ranged, BlueprintList& out)
{
    const Wargear* bag = WargearOf(item);
    if (bag == nullptr)
    {
        return;
    }
    // The exclusive-kind flags concern weapons alone; other kinds go straight to the conflict
    // test.
    if (bag->kind == kWargearWeapon)
    {
        const bool exclusive = bag->IsExclusive(effective);
        const bool isMelee = bag->IsMeleeWeapon();
        // With ranged set, only exclusive non-melee weapons pass; with melee set, only exclusive
        // melee ones; with neither, only non-exclusive ones. For example, melee set and an
        // exclusive weapon with isMelee false fails the second clause and is dropped.
        if ((ranged && (!exclusive || isMelee)) || (melee && (!exclusive || !isMelee)) ||
            (!melee && !ranged && exclusive))
        {
            return;
        }
    }
    // The list already holds the equipped items and the defaults accepted so far, so an earlier
    // entry beats a later one and the order of the calls decides which default survives.
    for (const PropertyBagGroup* listed : out)
    {
        const Wargear* other = WargearOf(listed);
        if (other != nullptr && WargearSlotsConflict(effective, *bag, *other, true))
        {
            return;
        }
    }
    out.push_back(item);
}
// The default items the entity's wargear extension offers the squad (its record with no leader
// weapons, its level); none without the extension.
BlueprintList DefaultWargearOf(const CampaignSquad& squad, const PropertyBagGroup* entity)
{
    BlueprintList items;
    const WargearExtInfo* defaults = entity != nullptr ? QueryWargearExtInfo(*entity) : nullptr;
    if (defaults == nullptr)
    {
        return items;
    }
    // The weapon list has to stay empty here. GetLeaderWeapons reaches this function through
    // GetEntityWeapons and GetEntityWargear, so asking for the leader weapons would recurse
    // without end.
    const PrerequisiteRecord record = squad.BuildRequirementRecord({});
    const int32_t level = squad.GetLevel();
    const size_t count = defaults->GetDefaultWargearCountForRecord(record, level);
    // The count and the items are asked for with the same record and level, which keeps each index
    // below the count meaningful.
    for (size_t i = 0; i < count; ++i)
    {
        items.push_back(defaults->GetDefaultWargearForRecord(record, i, level));
    }
    return items;
}
}  // namespace

PrerequisiteRecord CampaignSquad::BuildRequirementRecord(
    std::vector<const PropertyBagGroup*> leaderWeapons) const
{
    PrerequisiteRecord record;
    record.effectiveSquad = GetEffectiveBlueprint();
    record.baseSquad = GetBlueprint();
    // The equipped items go in first because CollectLevelUpgrades below reads them from the
    // record.
    GetEquippedWargear(record.wargear[0], kAllWargearTypes);
    record.level = GetLevel();
    // The record only borrows the squad's points, so it must not outlive the squad, and it sees
    // later changes to them.
    record.attributePoints = &GetTotalAttributePoints();
    CollectLevelUpgrades(record.effectiveSquad, record.baseSquad, record.level,
                         GetTotalAttributePoints(), nullptr, record.completedUpgrades,
                         leaderWeapons, record.wargear[0]);
    // The weapons are moved in last, since CollectLevelUpgrades still needs the list; moving it
    // earlier would hand that call an emptied one.
    record.weapons = std::move(leaderWeapons);
    return record;
}

// An index out of range or an empty slot is ignored, which lets Equip call this for its target
// without looking first. A null list means the caller does not want to know what was removed.
void CampaignSquad::UnequipSlot(int32_t slot, WargearItemList* displaced)
{
    if (slot < 0 || slot >= kSlotCount || m_Slots[slot].m_PBG == nullptr)
    {
        return;
    }
    // Default items are dropped without being reported: they are refilled by FillDefaultWargear
    // and are not something to hand back.
    if (displaced != nullptr && !m_Slots[slot].m_Default)
    {
        displaced->push_back(m_Slots[slot]);
    }
    m_Slots[slot] = WargearItemEntry{};
    RecomputeBonusAttributePoints();
}

// Puts the item in the slot its kind calls for and pushes out what is in the way. Requirements are
// not tested here; CanEquip does that and predicts the same displaced slots, so a change to the
// placement rules must be made in both.
void CampaignSquad::Equip(int32_t slotHint, const WargearItemEntry& entry,
                          WargearItemList* displaced)
{
    const Wargear* bag = WargearOf(entry.m_PBG);
    if (bag == nullptr)
    {
        return;
    }
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    int32_t target = -1;
    switch (bag->kind)
    {
        case kWargearWeapon:
        {
            const Wargear* first = WargearOf(GetSlotItem(kWeaponSlot1));
            const Wargear* second = WargearOf(GetSlotItem(kWeaponSlot2));
            // An exclusive weapon shares the squad with no other, whether it is the new one or one
            // already held, so both weapon slots are emptied. Example: an exclusive weapon in slot
            // 1 and a plain one meant for slot 2 leave slot 1 empty and slot 2 filled.
            if (bag->IsExclusive(effective) ||
                (first != nullptr && first->IsExclusive(effective)) ||
                (second != nullptr && second->IsExclusive(effective)))
            {
                UnequipSlot(kWeaponSlot1, displaced);
                UnequipSlot(kWeaponSlot2, displaced);
            }
            // Any weapon slot other than 0 or 1 gives -1, and the item is then not stored.
            const int32_t weaponSlot = bag->GetSlot(effective);
            target = weaponSlot == 0 ? kWeaponSlot1 : weaponSlot == 1 ? kWeaponSlot2 : -1;
            break;
        }
        case kWargearArmour:
            target = kArmourSlot;
            break;
        case kWargearCommanderAccessory:
            target = kCommanderAccessorySlot;
            break;
        case kWargearAccessory:
            target =
                slotHint >= 0 && slotHint < kAccessorySlots ? slotHint : GetFreeAccessorySlot();
            // With no free accessory slot the search returns 3, which is not an accessory slot;
            // the item then replaces the one in slot 0. A valid hint is taken as it is, even if
            // that slot is filled.
            target = target == kAccessorySlots ? 0 : target;
            break;
        default:
            break;
    }
    if (target < 0)
    {
        return;
    }
    // The bonus points are refreshed for the removal only, not for the item stored next. Whoever
    // equips must recompute afterwards, as ValidateWargear does once the defaults are in.
    UnequipSlot(target, displaced);
    m_Slots[target] = entry;
}

// Defaults are cleared first so that they neither support another item's requirements nor hold a
// slot during the checks; ValidateWargear puts back those that still fit. If the slot held a
// default item, it is already empty when UnequipSlot runs.
void CampaignSquad::Unequip(int32_t slot, WargearItemList* displaced)
{
    ClearDefaultWargear();
    UnequipSlot(slot, displaced);
    ValidateWargear(displaced);
}

void CampaignSquad::RevalidateWargear(WargearItemList* displaced)
{
    ClearDefaultWargear();
    ValidateWargear(displaced);
}

// The bonus points are left as they were; both callers go on to ValidateWargear, which recomputes
// them before anything else.
void CampaignSquad::ClearDefaultWargear()
{
    for (WargearItemEntry& slot : m_Slots)
    {
        if (slot.m_Default)
        {
            slot = WargearItemEntry{};
        }
    }
}

// Removes the items whose requirements no longer hold and the accessories beyond the usable slots,
// then fills the gaps with defaults.
void CampaignSquad::ValidateWargear(WargearItemList* displaced)
{
    // The checks below read the attribute points through the requirement record, so these must
    // match the slots before the first item is tested.
    RecomputeBonusAttributePoints();
    const int32_t usable = GetAccessorySlotCount();
    size_t before = 0;
    // Losing one item can lower the points or remove wargear that another item requires, even one
    // in a slot already passed. The scan therefore repeats as long as a pass has added to the
    // displaced list; without a list there is a single pass.
    do
    {
        before = displaced != nullptr ? displaced->size() : 0;
        int32_t accessories = 0;
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            const WargearItemEntry entry = m_Slots[slot];
            if (entry.m_PBG == nullptr)
            {
                continue;
            }
            // The null list asks CanEquip for the requirements alone. The item is still in its
            // slot, so asking which slots it displaces would name its own.
            if (!CanEquip(entry, slot, nullptr))
            {
                if (displaced != nullptr && !entry.m_Default)
                {
                    displaced->push_back(entry);
                }
                m_Slots[slot] = WargearItemEntry{};
                RecomputeBonusAttributePoints();
            }
            else if (slot < kAccessorySlots && ++accessories > usable)
            {
                // The limit counts accessories, not slot indexes, and lower slots are kept first.
                // With 2 usable, items in slots 0, 1 and 2 bring the count to 3 at slot 2, which
                // is emptied; items in slots 0 and 2 alone both stay.
                UnequipSlot(slot, displaced);
            }
        }
    } while (displaced != nullptr && displaced->size() > before);
    // Defaults come after the loop so that they take only the room the squad's own items leave.
    FillDefaultWargear();
    RecomputeBonusAttributePoints();
}

void CampaignSquad::FillDefaultWargear()
{
    // The candidates are gathered once, before any is equipped, but each is checked against the
    // slots as the earlier ones have left them.
    for (const PropertyBagGroup* item :
         DefaultWargearOf(*this, GetFirstUnit(GetEffectiveBlueprint())))
    {
        const WargearItemEntry entry{item, false, true};
        std::vector<int32_t> pushedOut;
        // A default item never pushes anything out: one that would displace even a single slot is
        // skipped. That is why Equip needs no displaced list here.
        if (CanEquip(entry, -1, &pushedOut) && pushedOut.empty())
        {
            Equip(-1, entry, nullptr);
        }
    }
}

// Tells whether the squad meets the item's requirements and, when a list is given, which filled
// slots Equip would empty for it. On false the list keeps its old contents, so read it only after
// true. The hint matters for accessories alone.
bool CampaignSquad::CanEquip(const WargearItemEntry& entry, int32_t slotHint,
                             std::vector<int32_t>* displacedSlots) const
{
    const Wargear* bag = WargearOf(entry.m_PBG);
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    if (bag == nullptr || effective == nullptr)
    {
        return false;
    }
    // The requirements are judged with the weapons of the squad's first unit, not with those of
    // its leaders as in CountAccessorySlots.
    BlueprintList firstUnitWeapons;
    GetEntityWeapons(GetFirstUnit(effective), firstUnitWeapons);
    const PrerequisiteRecord record = BuildRequirementRecord(std::move(firstUnitWeapons));
    if (!CheckWargearRequirementsForRecord(entry.m_PBG, record, nullptr, 0))
    {
        return false;
    }
    if (bag->kind == kWargearAccessory && GetAccessorySlotCount() == 0)
    {
        return false;
    }
    if (displacedSlots == nullptr)
    {
        return true;
    }
    displacedSlots->clear();
    const auto filled = [this](int32_t slot) { return GetSlotItem(slot) != nullptr; };
    const auto exclusive = [this, effective](int32_t slot)
    {
        const Wargear* item = WargearOf(GetSlotItem(slot));
        return item != nullptr && item->IsExclusive(effective);
    };
    const auto addFilled = [&](int32_t slot)
    {
        if (filled(slot))
        {
            displacedSlots->push_back(slot);
        }
    };
    switch (bag->kind)
    {
        case kWargearWeapon:
            if (bag->IsExclusive(effective))
            {
                addFilled(kWeaponSlot1);
                addFilled(kWeaponSlot2);
            }
            else if (const int32_t slot = bag->GetSlot(effective); slot == 0 || slot == 1)
            {
                // A plain weapon displaces its own slot's item, and the other slot's only if that
                // one is exclusive. With slot 0 and two plain weapons held, just the first weapon
                // slot is listed.
                const int32_t own = slot == 0 ? kWeaponSlot1 : kWeaponSlot2;
                const int32_t other = slot == 0 ? kWeaponSlot2 : kWeaponSlot1;
                addFilled(own);
                if (exclusive(other))
                {
                    displacedSlots->push_back(other);
                }
            }
            break;
        case kWargearArmour:
            addFilled(kArmourSlot);
            break;
        case kWargearCommanderAccessory:
            addFilled(kCommanderAccessorySlot);
            break;
        case kWargearAccessory:
            if (slotHint >= 0 && slotHint < kAccessorySlots)
            {
                addFilled(slotHint);
            }
            else if (GetFreeAccessorySlot() == kAccessorySlots)
            {
                // Slot 0 is named because Equip falls back to it when no slot is free.
                displacedSlots->push_back(0);
            }
            break;
        default:
            break;
    }
    return true;
}

// Starts from the blueprint's listed value, or 3 if it has none, and adds the modifiers of
// upgrades, abilities and leader wargear. Modifiers may be negative, so the sum is held at 0 or
// above, but it has no upper limit here. Example: a listed 2 with +1 from an upgrade and +1 from
// an ability gives 4, which GetAccessorySlotCount cuts to 3.
int32_t CampaignSquad::CountAccessorySlots() const
{
    const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    const ModTuning::CampaignData::AccessorySlotEntry* listed =
        tuning != nullptr ? FindSlotEntry(tuning->squadAccessorySlots, effective) : nullptr;
    int32_t count = listed != nullptr ? listed->value : kAccessorySlots;
    // A squad without the leveling extension gets its base value alone; no modifier applies to it.
    if (effective == nullptr || QuerySquadLevelingExtInfo(*effective) == nullptr)
    {
        return std::max(count, 0);
    }
    BlueprintList leaderWeapons;
    GetLeaderWeapons(leaderWeapons);
    PrerequisiteRecord record = BuildRequirementRecord(std::move(leaderWeapons));
    for (const PropertyBagGroup* upgrade : record.completedUpgrades)
    {
        if (const auto* entry = tuning != nullptr
                                    ? FindSlotEntry(tuning->upgradeAccessorySlotModifiers, upgrade)
                                    : nullptr)
        {
            count += entry->value;
        }
    }
    if (const SquadAbilityExtInfo* abilities = QuerySquadAbilityExtInfo(*effective);
        abilities != nullptr && tuning != nullptr)
    {
        for (const PropertyBagGroup* ability : abilities->abilities)
        {
            const auto* entry = FindSlotEntry(tuning->abilityAccessorySlotModifiers, ability);
            // An ability adds its modifier only if the squad meets the ability's requirements.
            if (entry != nullptr &&
                CheckPrerequisiteListForRecord(RequireAbilityBag(*ability)->requirements, record, 0,
                                               kDisplayReasons))
            {
                count += entry->value;
            }
        }
    }
    if (const PropertyBagGroup* leader = GetLeaderUnit(effective); leader != nullptr && tuning)
    {
        BlueprintList items;
        GetEntityWargear(leader, items);
        for (const PropertyBagGroup* item : items)
        {
            const auto* entry = FindSlotEntry(tuning->wargearAccessorySlotModifiers, item);
            // Accessories are left out, so an accessory cannot open a slot for itself or for
            // another one.
            if (entry != nullptr && GetWargearType(item) != kWargearAccessory &&
                CheckWargearRequirementsForRecord(item, record, nullptr, 0))
            {
                count += entry->value;
            }
        }
    }
    return std::max(count, 0);
}

int32_t CampaignSquad::GetAccessorySlotCount() const
{
    return std::clamp(CountAccessorySlots(), 0, kAccessorySlots);
}

// Only usable slots are searched. With 1 usable slot that is filled, the result is 3 even though
// slots 1 and 2 are empty.
int32_t CampaignSquad::GetFreeAccessorySlot() const
{
    const int32_t usable = GetAccessorySlotCount();
    for (int32_t slot = 0; slot < usable; ++slot)
    {
        if (GetSlotItem(slot) == nullptr)
        {
            return slot;
        }
    }
    return kAccessorySlots;
}

void CampaignSquad::GetEquippedWargear(std::vector<const PropertyBagGroup*>& out,
                                       int32_t type) const
{
    out.clear();
    for (const WargearItemEntry& slot : m_Slots)
    {
        if (slot.m_PBG != nullptr &&
            (type == kAllWargearTypes || GetWargearType(slot.m_PBG) == type))
        {
            out.push_back(slot.m_PBG);
        }
    }
}

// The first exclusive weapon found decides, so at most one flag is set, and both stay false
// without one. The items come from GetSquadWargear because GetEntityWargear itself calls this
// method and would recurse.
void CampaignSquad::GetExclusiveWeaponKind(bool& melee, bool& ranged) const
{
    melee = false;
    ranged = false;
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    BlueprintList items;
    GetSquadWargear(items);
    for (const PropertyBagGroup* item : items)
    {
        const Wargear* bag = WargearOf(item);
        if (bag != nullptr && bag->kind == kWargearWeapon && bag->IsExclusive(effective))
        {
            melee = bag->IsMeleeWeapon();
            ranged = !melee;
            return;
        }
    }
}

// Lists the equipped items a leader may carry, then the first unit's defaults that conflict with
// nothing listed. Each default added also blocks the later ones it conflicts with.
void CampaignSquad::GetSquadWargear(std::vector<const PropertyBagGroup*>& out) const
{
    out.clear();
    for (const WargearItemEntry& slot : m_Slots)
    {
        const Wargear* bag = WargearOf(slot.m_PBG);
        if (bag != nullptr && bag->leaderEquipType != kWargearNoLeader)
        {
            out.push_back(slot.m_PBG);
        }
    }
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    for (const PropertyBagGroup* item : DefaultWargearOf(*this, GetFirstUnit(effective)))
    {
        const Wargear* bag = WargearOf(item);
        if (bag != nullptr && std::none_of(out.begin(), out.end(),
                                           [&](const PropertyBagGroup* listed)
                                           {
                                               const Wargear* other = WargearOf(listed);
                                               return other != nullptr &&
                                                      WargearSlotsConflict(effective, *bag, *other,
                                                                           false);
                                           }))
        {
            out.push_back(item);
        }
    }
}

void CampaignSquad::GetEntityWargear(const PropertyBagGroup* entity,
                                     std::vector<const PropertyBagGroup*>& out) const
{
    out.clear();
    bool melee = false;
    bool ranged = false;
    GetExclusiveWeaponKind(melee, ranged);
    const bool leader = IsLeaderBlueprint(entity);
    for (const WargearItemEntry& slot : m_Slots)
    {
        const Wargear* bag = WargearOf(slot.m_PBG);
        // Preferred items go to every entity, leader-only items to leaders and no-leader items to
        // the rest.
        if (bag != nullptr && (bag->leaderEquipType == kWargearLeaderPreferred ||
                               (bag->leaderEquipType == kWargearLeaderOnly && leader) ||
                               (bag->leaderEquipType == kWargearNoLeader && !leader)))
        {
            out.push_back(slot.m_PBG);
        }
    }
    // Equipped items are already in the list, so they win over the entity's defaults, and these in
    // turn win over the squad's.
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    for (const PropertyBagGroup* item : DefaultWargearOf(*this, entity))
    {
        AddDefaultWargearIfCompatible(effective, item, melee, ranged, out);
    }
    if (const SquadWargearExtInfo* squadDefaults =
            effective != nullptr ? GetSquadWargearExt(*effective) : nullptr)
    {
        for (const PropertyBagGroup* item : squadDefaults->defaultWargear)
        {
            AddDefaultWargearIfCompatible(effective, item, melee, ranged, out);
        }
    }
}

// Appends without clearing, and GetLeaderWeapons relies on that to collect several leaders into
// one list. Other callers must pass an empty list if they want this entity's weapons alone.
void CampaignSquad::GetEntityWeapons(const PropertyBagGroup* entity,
                                     std::vector<const PropertyBagGroup*>& out) const
{
    if (entity == nullptr)
    {
        return;
    }
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    BlueprintList items;
    GetEntityWargear(entity, items);
    for (const PropertyBagGroup* item : items)
    {
        const Wargear* bag = WargearOf(item);
        if (bag == nullptr || bag->kind != kWargearWeapon)
        {
            continue;
        }
        for (const PropertyBagGroup* weapon : bag->GetWeapons(effective))
        {
            if (weapon != nullptr)
            {
                out.push_back(weapon);
            }
        }
    }
    // Hardpoint weapons are added whatever the wargear provides, so both kinds can appear
    // together.
    if (const CombatExtInfo* combat = QueryCombatExtInfo(*entity))
    {
        for (const CombatExtInfo::HardpointInfo& hardpoint : combat->hardpoints)
        {
            for (const CombatExtInfo::WeaponEntry& entry : hardpoint.weapons)
            {
                if (entry.weapon != nullptr)
                {
                    out.push_back(entry.weapon);
                }
            }
        }
    }
}

void CampaignSquad::GetLeaderWeapons(std::vector<const PropertyBagGroup*>& out) const
{
    out.clear();
    const SquadLoadoutExtInfo* loadout = QuerySquadLoadoutExt(GetEffectiveBlueprint());
    // Units are taken one by one, so a leader blueprint that fills two places adds its weapons
    // twice.
    for (size_t i = 0; loadout != nullptr && i < loadout->GetUnitCount(); ++i)
    {
        if (IsLeaderBlueprint(loadout->GetUnitEBP(i)))
        {
            GetEntityWeapons(loadout->GetUnitEBP(i), out);
        }
    }
}

void CampaignSquad::GetAlternateBlueprints(std::vector<const PropertyBagGroup*>& out) const
{
    out.clear();
    const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
    if (tuning == nullptr || m_PBG == nullptr)
    {
        return;
    }
    const auto found = tuning->campaignHeroAlternates.find(m_PBG->GetID());
    if (found == tuning->campaignHeroAlternates.end() || found->second.empty())
    {
        return;
    }
    BlueprintList leaderWeapons;
    GetLeaderWeapons(leaderWeapons);
    PrerequisiteRecord record = BuildRequirementRecord(std::move(leaderWeapons));
    // The requirements are tested against the squad's own blueprint, not the effective one. The
    // override comes after the record is built, so the level upgrades are still those collected
    // for the effective blueprint.
    record.effectiveSquad = m_PBG;
    if (const CampaignState* state = GetCampaignState())
    {
        // The record holds only the squad's level upgrades so far; the player's are added so that
        // alternates can require them too.
        for (int32_t i = 0; i < state->GetPlayerUpgradeCount(); ++i)
        {
            record.completedUpgrades.push_back(state->GetPlayerUpgrade(i));
        }
    }
    BlueprintList passing;
    // The list is read backwards, so the last alternate that passes comes first. If A, B and C are
    // listed and A and C pass, the order is C, A.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
    {
        if (it->alternate != nullptr &&
            CheckPrerequisiteListForRecord(it->requirements, record, 0, Prerequisite::kReasonAll))
        {
            passing.push_back(it->alternate);
        }
    }
    const PropertyBagGroup* effective = GetEffectiveBlueprint();
    // A squad with the leveling extension gets one alternate, others up to two. In the example
    // above the first would get C, the second C and A. The minimum keeps the range inside the list
    // when fewer pass.
    const size_t keep =
        effective != nullptr && QuerySquadLevelingExtInfo(*effective) != nullptr ? 1 : 2;
    out.assign(passing.begin(), passing.begin() + std::min(keep, passing.size()));
}

void CampaignSquad::GatherActions(const std::vector<ActionInfo*>& actions,
                                  std::vector<const ActionInfo*>& out) const
{
    BlueprintList leaderWeapons;
    GetLeaderWeapons(leaderWeapons);
    const PrerequisiteRecord record = BuildRequirementRecord(std::move(leaderWeapons));
    GatherActionsRecursively(actions, record, out);
}

// Applies only the sim-var actions in the leader's wargear and ignores the rest. Unlike
// GatherActions, it looks at the top level of each list and tests no requirements. Items go in
// list order, entity actions before squad actions, which matters when two of them change the same
// variable.
void CampaignSquad::ApplyWargearSimVars(SimVarCont& container) const
{
    const PropertyBagGroup* leader = GetLeaderUnit(GetEffectiveBlueprint());
    if (leader == nullptr)
    {
        return;
    }
    BlueprintList items;
    GetEntityWargear(leader, items);
    for (const PropertyBagGroup* item : items)
    {
        const Wargear* bag = WargearOf(item);
        if (bag == nullptr)
        {
            continue;
        }
        for (const ActionList* list : {&bag->onEquipEntityActions, &bag->onEquipSquadActions})
        {
            for (const ActionInfo* action : *list)
            {
                if (const auto* setSimVar = dynamic_cast<const SetSimVarActionInfo*>(action))
                {
                    ApplySimVarOperation(*setSimVar, container);
                }
            }
        }
    }
}
