/*
 * Fills an entity's type bag from its attributes and answers questions about its unit types. Load
 * resolves names to indices in the tables of FamilyManager, and derives the armour class from the
 * name the family holds for the chosen armour type. Unit types are kept twice, as indices for
 * names the family knows and as text for all listed names. The index queries use the first list
 * and HasUnitType the second.
 */
#include "game/gamemod/simulation/propertybags/typeextinfo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey TypeExtInfo::kKey{"type_ext"};

namespace
{
constexpr size_t kMaxArmourTypeLength = 127;
constexpr size_t kMaxUnitTypeTextLength = 255;

// Without a manager this gives an empty table, so callers need no null check. The table is static
// because a reference to it is returned.
const FamilyTable& Family(FamilyManager::Family family)
{
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? families->GetFamily(family) : kNoFamily;
}

// The blueprint has the unit type of that name of "type_unit_class".
bool HasNamedUnitType(const TypeExtInfo& bag, std::string_view name)
{
    const int32_t index = FindFamilyTypeIndex(Family(FamilyManager::kTypeUnitClass), name);
    return index >= 0 && bag.HasUnitTypeIndex(index);
}
}  // namespace

uint32_t TypeExtInfo::ArmourClassOf(std::string_view armourTypeName)
{
    struct Entry
    {
        const char* name;
        uint32_t armourClass;
    };
    static constexpr Entry kTable[] = {
        {"building", 17},       {"building_light", 18}, {"commander", 19},
        {"heavy_infantry", 20}, {"infantry", 21},       {"vehicle", 22},
    };
    for (const Entry& entry : kTable)
    {
        if (base::EqualsNoCase(armourTypeName, entry.name))
        {
            return entry.armourClass;
        }
    }
    return kOtherArmourClass;
}

void TypeExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    const FamilyTable& armour = Family(FamilyManager::kTypeArmour);
    std::string armourName;
    prop::GetStringWithDefault(attributes, "armour_type", "", kMaxArmourTypeLength, armourName);
    armourType = FindFamilyTypeIndex(armour, armourName);
    if (armourType < 0)
    {
        dbContent::LogMessage(
            dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "WARNING: Invalid armour_type:tp_organic in TypeExtInfo (%s)", armourName.c_str());
        // A negative default index is raised to 0, so the cast to size_t below can't wrap to a
        // huge value.
        armourType = std::max(armour.defaultIndex, 0);
    }
    // Index 0 can still be outside the family: with an empty table 0 < 0 is false, the placeholder
    // name is used, and as it is not in the class table the armour class becomes 31.
    const bool inFamily = static_cast<size_t>(armourType) < armour.typeNames.size();
    armourClass = ArmourClassOf(inFamily ? std::string_view(armour.typeNames[armourType])
                                         : std::string_view("undefined_family_id"));
    race = prop::GetPropertyBagGroup(attributes, "race", BGT_Race);

    const FamilyTable& unitClasses = Family(FamilyManager::kTypeUnitClass);
    unitTypes.clear();
    unitTypeNames.clear();
    attributes.EnterTable("unit_type_list");
    const size_t count = attributes.GetChildCount();
    unitTypeNames.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxUnitTypeTextLength, name);
        const int32_t index = FindFamilyTypeIndex(unitClasses, name);
        if (index >= 0)
        {
            // Only known names add an index, while every child adds a text below. The two lists
            // therefore don't run in parallel: three names with the second unknown give three
            // texts and two indices.
            unitTypes.push_back(index);
        }
        // The cut comes after the family lookup, which needs the full name. It also bounds the
        // copy below: at most 63 bytes go into a 64-byte array that starts zeroed, so a
        // terminating zero remains for HasUnitType to stop at.
        CutUtf8(name, kMaxUnitTypeNameLength);
        UnitTypeName kept{};
        std::memcpy(kept.data(), name.data(), name.size());
        unitTypeNames.push_back(kept);
    }
    attributes.LeaveTable();
}

bool TypeExtInfo::HasUnitType(std::string_view name) const
{
    // Kept names were cut to 63 bytes, so a longer `name` matches none of them, even if the file
    // listed it in full.
    return std::any_of(unitTypeNames.begin(), unitTypeNames.end(),
                       [name](const UnitTypeName& kept)
                       { return base::EqualsNoCase(std::string_view(kept.data()), name); });
}

bool TypeExtInfo::HasUnitTypeIndex(int32_t index) const
{
    return std::find(unitTypes.begin(), unitTypes.end(), index) != unitTypes.end();
}

bool TypeExtInfo::IsHero() const
{
    return HasNamedUnitType(*this, "hero");
}

bool TypeExtInfo::IsHQ() const
{
    return HasNamedUnitType(*this, "hq");
}

bool TypeExtInfo::IsRetreatTarget() const
{
    return HasNamedUnitType(*this, "retreat_target");
}
