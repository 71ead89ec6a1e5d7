/*
 * Fills a damage type's multiplier lists from its blueprint table. Load runs one helper four
 * times, once against the armour names and three times against the cover names, and then reads the
 * interface name. Positions in each list follow the family's type names, so a multiplier is looked
 * up by type index and not by name.
 */
#include "game/gamemod/simulation/propertybags/weapondamagebag.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey WeaponDamageBag::kKey{"weapon_damage_bag"};

namespace
{
constexpr float kMaxDamageMultiplier = 1000000.0f;
constexpr float kMaxAccuracyMultiplier = 100.0f;

// The table `name`: one multiplier per type name of the family, 1 where none is given.
void ReadMultipliers(AttributesInterface& attributes, const char* name,
                     FamilyManager::Family family, float maximum, PropertyBagVector<float>& out)
{
    // Without a family manager this empty table is used, so the list ends up empty and no key is
    // read.
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& table = families != nullptr ? families->GetFamily(family) : kNoFamily;
    // Sized before the loop because the reader writes straight into out[i]; this also drops values
    // from an earlier load.
    out.assign(table.typeNames.size(), 1.0f);
    attributes.EnterTable(name);
    for (size_t i = 0; i < table.typeNames.size(); ++i)
    {
        prop::GetFloatWithDefault(attributes, table.typeNames[i], 0.0f, maximum, 1.0f, out[i]);
    }
    attributes.LeaveTable();
}
}  // namespace

void WeaponDamageBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    ReadMultipliers(attributes, "armour_damage_multipliers", FamilyManager::kTypeArmour,
                    kMaxDamageMultiplier, armourDamageMultipliers);
    ReadMultipliers(attributes, "cover_damage_multipliers", FamilyManager::kTypeCover,
                    kMaxDamageMultiplier, coverDamageMultipliers);
    ReadMultipliers(attributes, "cover_courage_damage_multipliers", FamilyManager::kTypeCover,
                    kMaxDamageMultiplier, coverCourageDamageMultipliers);
    // Accuracy has the lower ceiling, 100 against 1000000 for the damage tables.
    ReadMultipliers(attributes, "cover_accuracy_multipliers", FamilyManager::kTypeCover,
                    kMaxAccuracyMultiplier, coverAccuracyMultipliers);
    uiName = prop::GetLocString(attributes, "ui_name");
}
