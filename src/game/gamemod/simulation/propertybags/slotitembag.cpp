/*
 * Loads a slot item blueprint and repairs or reports settings that do not fit together. Load reads
 * the attributes in an order where some later ones depend on earlier ones, and looks the
 * consumable group up by name. PostLoadValidate then checks what depends on other groups: whether
 * the weapon has weapon data and whether the chain of consumable types ends. hasWeapon tells
 * whether the weapon entry counts; when it turns false, the entry is reset with it.
 */
#include "game/gamemod/simulation/propertybags/slotitembag.h"

#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/unitratings.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

const PropertyBagKey SlotItemBag::kKey{"slot_item_bag"};

namespace
{
constexpr size_t kMaxNameLength = 259;

// The group type is tested before the query, so null, a group of another type and a weapon group
// without a WeaponBag all give false.
bool HasWeaponData(const PropertyBagGroup* weapon)
{
    return weapon != nullptr && weapon->GetType() == WeaponBag::kGroupType &&
           Query<WeaponBag>(*weapon) != nullptr;
}
}  // namespace

// Accepts null and groups of other types, giving null for both, so the consumable checks can pass
// in whatever group a blueprint named.
const SlotItemBag* FindSlotItemBag(const PropertyBagGroup* group)
{
    return group != nullptr && group->GetType() == SlotItemBag::kGroupType
               ? Query<SlotItemBag>(*group)
               : nullptr;
}

// The pointer leads into this bag and must not outlive it. An item with a squad weapon gives null
// although hasWeapon is true.
const CombatExtInfo::WeaponEntry* SlotItemBag::GetAccessoryWeapon() const
{
    return hasWeapon && weapon.type == CombatExtInfo::kTypeAccessory ? &weapon : nullptr;
}

void SlotItemBag::Load(AttributesInterface& attributes, const PropertyBagGroup& group)
{
    prop::GetIntWithDefault(attributes, "slot_size", 1, slotSize);
    prop::GetIntWithDefault(attributes, "item_uses", 0, itemUses);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "recharge_time", 0.0f, 10000.0f, 0.0f, seconds);
    rechargeTime = SecondsToTicks()(seconds);

    ReadUIInfoTexts(ui, attributes, "ui_info");
    ReadUnitRatings(unitRatings, attributes);
    ReadSpeechBlock(speech, attributes, "speech");
    prop::GetStringWithDefault(attributes, "package_icon", "", kMaxPackageIconLength, packageIcon);

    attributes.EnterTable("weapon");
    hasWeapon = LoadWeaponEntry(attributes, weapon);
    attributes.LeaveTable();
    if (!hasWeapon)
    {
        // Drops whatever an unsuccessful read left behind, so that an item without a weapon holds
        // a default entry.
        weapon = CombatExtInfo::WeaponEntry{};
    }

    std::string consumable;
    prop::GetStringWithDefault(attributes, "consumable_type", "", kMaxNameLength, consumable);
    // Cleared first, so that a repeated load does not keep the former group. A name that is not
    // found is reported and leaves null; whether a found group is a slot item is checked only in
    // PostLoadValidate.
    consumableType = nullptr;
    if (!consumable.empty())
    {
        const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
        consumableType = groups != nullptr ? groups->GetGroup(consumable) : nullptr;
        if (consumableType == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  group.GetFilename().c_str(),
                                  "Error loading SlotItemBag (%s), file may not exist or have "
                                  "problems loading.",
                                  consumable.c_str());
        }
    }
    prop::GetIntWithDefault(attributes, "hardpoint", 0, 100, 0, hardpoint);

    std::string owner;
    prop::GetStringWithDefault(attributes, "owner_type", "", 255, owner);
    if (owner == "player")
    {
        ownerType = OT_Player;
    }
    else
    {
        // The names are compared exactly, so "Player" with a capital is reported too and becomes
        // squad.
        if (owner != "squad")
        {
            prop::Warning(attributes, "Warning: owner_type '%s' is invalid. assuming 'squad'",
                          owner.c_str());
        }
        ownerType = OT_Squad;
    }

    attributes.EnterTable("on_add_actions");
    LoadActionList(onAddActions, attributes, ActionInfoRegistry::Global(), true);
    attributes.LeaveTable();

    prop::GetBoolWithDefault(attributes, "is_entity_user", false, isEntityUser);
    // Depends on ownerType, so owner_type has to be read before this flag.
    if (isEntityUser && ownerType != OT_Squad)
    {
        prop::Warning(attributes,
                      "Warning: is_entity_user flag cannot be ON because it is only applicable "
                      "to squad owner type. assuming OFF.");
        isEntityUser = false;
    }
    prop::GetBoolWithDefault(attributes, "can_stack", false, canStack);
    // Depends on itemUses, read at the top of Load: an item that never runs out is not stacked.
    if (canStack && itemUses == kUnlimitedUses)
    {
        prop::Warning(attributes, "item_uses is infinite - defaulting can_stack to false");
        canStack = false;
    }
    prop::GetIntWithDefault(attributes, "can_stack_max", 1, canStackMax);
    prop::GetIntWithDefault(attributes, "replenish_multiplier", 1, replenishMultiplier);
    prop::GetBoolWithDefault(attributes, "remove_if_empty", true, removeIfEmpty);
}

void SlotItemBag::PostLoadValidate(const PropertyBagGroup& group)
{
    const char* file = group.GetFilename().c_str();
    ValidateActionList(ActionInfoRegistry::Global(), group, onAddActions);
    // Comes before the checks of owner and weapon type, so that those see only an entry whose
    // group really has weapon data.
    if (hasWeapon && !HasWeaponData(weapon.weapon))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "weapon property bag %s is invalid",
                              weapon.weapon != nullptr ? weapon.weapon->GetFilename().c_str() : "");
        hasWeapon = false;
        weapon = CombatExtInfo::WeaponEntry{};
    }
    if (hasWeapon)
    {
        // The weapon type wins over the owner: a squad weapon on a player item makes it a squad
        // item. For a player owner Load has already turned isEntityUser off, and it stays off
        // after this change.
        if (ownerType == OT_Player && weapon.type == CombatExtInfo::kTypeSquad)
        {
            dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, file,
                                  "Warning: owner_type 'player' is invalid for a squad weapon "
                                  "item. assuming 'squad', for SlotItem: '%s'",
                                  file);
            ownerType = OT_Squad;
        }
        // Only reported: the entry is kept, and GetAccessoryWeapon gives null for it.
        if (weapon.type != CombatExtInfo::kTypeSquad &&
            weapon.type != CombatExtInfo::kTypeAccessory)
        {
            dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint, file,
                                  "Warning: weapon type is invalid (must be squad or accessory "
                                  "weapon) for SlotItem: '%s'",
                                  file);
        }
    }
    // Items without a consumable type are done here, so a check that concerns every item belongs
    // above this line.
    if (consumableType == nullptr)
    {
        return;
    }
    const SlotItemBag* next = FindSlotItemBag(consumableType);
    if (next == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                              "Error loading SlotItemBag (%s), file exists but PBG was not "
                              "proper type.",
                              consumableType->GetFilename().c_str());
        return;
    }
    // Follow the chain of kinds: it must end before it comes back here.
    const PropertyBagGroup* reached = consumableType;
    // When A leads to B and B back to A, validating A starts at B, reaches A at the second step
    // and clears A's link. B's chain then ends at A, so B keeps its own link if it is validated
    // later. An item that names itself is caught at the first step.
    for (int32_t step = 0; step < kMaxConsumableChain; ++step)
    {
        if (reached == &group)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                                  "Error loading SlotItemBag (%s), circular reference found - "
                                  "setting consumable type to NULL.",
                                  file);
            consumableType = nullptr;
            return;
        }
        const SlotItemBag* bag = FindSlotItemBag(reached);
        if (bag == nullptr || bag->consumableType == nullptr)
        {
            return;
        }
        reached = bag->consumableType;
    }
    // Reached when the steps ran out without meeting the end or this group. That happens for a
    // very long chain, and also when A leads into a loop of B and C that never returns to A, which
    // the comparison with the group alone would follow forever.
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, file,
                          "Error loading SlotItemBag (%s), type hierarchy too deep, possible "
                          "circular reference error - setting consumable type to NULL.",
                          file);
    consumableType = nullptr;
}

void SlotItemBag::CollectDependencies(IPBGDependencyCollector& collector) const
{
    // After PostLoadValidate a bag with hasWeapon set has a weapon group; the null test also
    // covers a bag that has only been loaded.
    if (hasWeapon && weapon.weapon != nullptr)
    {
        collector.AddGroup(weapon.weapon);
    }
}
