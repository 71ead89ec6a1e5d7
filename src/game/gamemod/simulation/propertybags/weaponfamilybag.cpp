/*
 * Loads what the weapons of one family share and ties the family to its damage type. Load reads
 * the settings and keeps a reference to the damage type's blueprint. PostLoadValidate, which needs
 * that reference, fetches the damage bag from it and derives a modifier number from the
 * blueprint's file name. A family without a damage bag is reported as a load error.
 */
#include "game/gamemod/simulation/propertybags/weaponfamilybag.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/debug/format.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"

const PropertyBagKey WeaponFamilyBag::kKey{"weapon_family_bag"};

namespace
{
constexpr size_t kMaxNameLength = 255;
}  // namespace

// Maps a damage type's path to a number from 21 to 28 by its place in kNames, ignoring case.
// "weapons\weapon_damage\plasma" has index 6 and gives 27. The rest of the path must match a name
// in full, so "melee_heavy" is not taken for "melee".
int32_t WeaponFamilyBag::ReceivedDamageModifierFor(std::string_view damageTypeName)
{
    static constexpr std::string_view kPrefix = "weapons\\weapon_damage\\";
    // The order is part of the result: inserting or moving a name renumbers those after it.
    static constexpr std::string_view kNames[] = {
        "piercing", "melee",     "melee_heavy", "melee_power_weapons",
        "flame",    "explosive", "plasma",      "detonation",
    };
    constexpr int32_t kFirstModifier = 21;
    // A path that is just the prefix is turned away too, since no name would be left to compare.
    if (damageTypeName.size() <= kPrefix.size() ||
        !base::EqualsNoCase(damageTypeName.substr(0, kPrefix.size()), kPrefix))
    {
        return kNoReceivedDamageModifier;
    }
    const std::string_view name = damageTypeName.substr(kPrefix.size());
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        if (base::EqualsNoCase(name, kNames[i]))
        {
            return kFirstModifier + static_cast<int32_t>(i);
        }
    }
    return kNoReceivedDamageModifier;
}

void WeaponFamilyBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    static constexpr const char* kSizes[kTargetSizes] = {"tiny", "small", "medium", "large",
                                                         "huge"};
    // Parallel to kSizes, so both arrays must keep the same order; a family that leaves out
    // "medium" gets 0.5.
    static constexpr float kSizeDefaults[kTargetSizes] = {0.1f, 0.1f, 0.5f, 0.8f, 1.0f};
    attributes.EnterTable("accuracy_vs_size");
    for (size_t i = 0; i < kTargetSizes; ++i)
    {
        prop::GetFloatWithDefault(attributes, kSizes[i], 0.0f, 1.0f, kSizeDefaults[i],
                                  accuracyVsSize[i]);
    }
    // Leaving the table matters: the keys that follow are read from the enclosing one.
    attributes.LeaveTable();
    damageType = prop::GetPropertyBagGroup(attributes, "damage_type", BGT_WeaponDamage);
    prop::GetBoolWithDefault(attributes, "check_target_relationship", true,
                             checkTargetRelationship);
    attributes.EnterTable("garrison_info");
    prop::GetBoolWithDefault(attributes, "attacks_occupants", true, attacksOccupants);
    prop::GetBoolWithDefault(attributes, "damages_all_occupants", false, damagesAllOccupants);
    attributes.LeaveTable();
    std::string unitType;
    prop::GetStringWithDefault(attributes, "preferred_auto_target_unit_type", "", kMaxNameLength,
                               unitType);
    const FamilyManager* families = FamilyManager::Instance();
    // The name is turned into an index here, once; without a family manager it stays -1, as
    // validation does not look it up again.
    preferredAutoTargetUnitType =
        families != nullptr
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), unitType)
            : -1;
    prop::GetFloatWithDefault(attributes, "weapon_speed_ui", 0.0f, weaponSpeedUI);
    traitText = prop::GetLocString(attributes, "trait_txt");
}

void WeaponFamilyBag::PostLoadValidate(const PropertyBagGroup& group)
{
    // Reset first, so the early return below leaves no modifier from a previous validation.
    receivedDamageModifier = kNoReceivedDamageModifier;
    damageBag = damageType != nullptr ? Require<WeaponDamageBag>(*damageType) : nullptr;
    if (damageBag == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "Invalid damage_type!");
        // Every weapon of the family would deal damage of no type: the mod does not load.
        if (PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance())
        {
            manager->AddLoadError(
                group.GetFilename(),
                db::Format("post load validate failed in WeaponFamilyBag because the weapon "
                           "family \"%s\" has no weapon damage bag.",
                           group.GetFilename().c_str()));
        }
        return;
    }
    // damageType cannot be null here, because a damage bag is obtained only through it.
    receivedDamageModifier = ReceivedDamageModifierFor(damageType->GetFilename());
}
