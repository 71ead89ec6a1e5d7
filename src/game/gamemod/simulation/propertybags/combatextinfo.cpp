/*
 * Turns the "combat_ext" table into hardpoints that hold weapon blueprints, and answers queries on
 * them. Loading has two steps: Load walks the tables through LoadHardpointInfo and LoadWeaponEntry
 * and keeps whatever blueprint a name finds, then PostLoadValidate removes the entries whose
 * blueprint has no weapon bag. The readers share one table cursor, so each EnterTable or
 * EnterChild needs its LeaveTable on every path. CollectDependencies and GetMaxWeaponRange work on
 * the entries that are left.
 */
#include "game/gamemod/simulation/propertybags/combatextinfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

const PropertyBagKey CombatExtInfo::kKey{"combat_ext"};

namespace
{
constexpr size_t kMaxWeaponNameLength = 259;
constexpr float kMaxCoordinate = 1000.0f;
constexpr float kMaxLength = 1000.0f;

// Reads three components, each with its own default from the fallback and limits of -1000 to 1000.
void ReadVector(AttributesInterface& attributes, const char* name, const Math::Vector3f& fallback,
                Math::Vector3f& out)
{
    const std::array<float, 3> defaults{fallback.x, fallback.y, fallback.z};
    std::array<float, 3> values = defaults;
    prop::LoadVector(attributes, name, values, defaults, -kMaxCoordinate, kMaxCoordinate);
    out = Math::Vector3f{values[0], values[1], values[2]};
}

// The type and load state are tested before the query, so a null, foreign or half-loaded blueprint
// gives null. Validation and the range query both rely on this one test of what counts as a
// weapon.
const WeaponBag* FindWeaponBag(const PropertyBagGroup* weapon)
{
    return weapon != nullptr && weapon->GetType() == WeaponBag::kGroupType &&
                   weapon->IsLoadComplete()
               ? Query<WeaponBag>(*weapon)
               : nullptr;
}
}  // namespace

// Fills the entry from the table the cursor stands on. An empty name returns false without a
// message, since it simply ends the list; a name that finds no blueprint is logged as an error
// first. In both cases the other fields keep the caller's values.
bool LoadWeaponEntry(AttributesInterface& attributes, CombatExtInfo::WeaponEntry& entry)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "weapon", "", kMaxWeaponNameLength, name);
    if (name.empty())
    {
        return false;
    }
    // Any blueprint of that name: that it is a weapon is checked once every group is loaded.
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    entry.weapon = manager != nullptr ? manager->GetGroup(name) : nullptr;
    if (entry.weapon == nullptr)
    {
        if (manager != nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                                  attributes.GetRelativeName().c_str(),
                                  "%s.weapon: no blueprint is named '%s'",
                                  attributes.GetTablePath().c_str(), name.c_str());
        }
        return false;
    }
    ReadVector(attributes, "origin", Math::Vector3f{}, entry.origin);
    ReadVector(attributes, "heading", Math::Vector3f{0.0f, 0.0f, 1.0f}, entry.heading);
    // A zero vector has no direction, so it is replaced by +z, the same heading an entry without
    // one gets.
    if (entry.heading == Math::Vector3f{})
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: Weapon error, weapon heading is invalid. Setting weapon "
                              "heading towards the front of entity");
        entry.heading = Math::Vector3f{0.0f, 0.0f, 1.0f};
    }
    prop::GetFloatWithDefault(attributes, "length", 0.0f, kMaxLength, 0.0f, entry.length);
    std::string type;
    // An entry without "type" becomes kTypeDefault here, although a fresh WeaponEntry starts as
    // kTypeAccessory.
    prop::GetStringWithDefault(attributes, "type", "default", kMaxWeaponNameLength, type);
    if (type == "default")
    {
        entry.type = CombatExtInfo::kTypeDefault;
    }
    else if (type == "squad")
    {
        entry.type = CombatExtInfo::kTypeSquad;
    }
    else if (type == "accessory")
    {
        entry.type = CombatExtInfo::kTypeAccessory;
    }
    else
    {
        dbContent::LogMessage(
            dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "WARNING: Weapon error, weapon type for weapon %s is invalid", name.c_str());
        entry.type = CombatExtInfo::kTypeDefault;
    }
    return true;
}

// Expects the cursor on one hardpoint and leaves it there. Weapons are appended, so the caller
// passes a fresh HardpointInfo.
void LoadHardpointInfo(int32_t index, AttributesInterface& attributes,
                       CombatExtInfo::HardpointInfo& out)
{
    out.index = index;
    attributes.EnterTable("weapon_table");
    const size_t count = attributes.GetChildCount();
    out.weapons.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        CombatExtInfo::WeaponEntry entry;
        const bool loaded = LoadWeaponEntry(attributes, entry);
        // Left before the result is looked at, so that the break below still stands in
        // "weapon_table" and the LeaveTable after the loop closes the right table.
        attributes.LeaveTable();
        if (!loaded)
        {
            // A failing last entry hides nothing and gets no warning here. With four entries and a
            // failure at i = 1, the message names entry 2 and says that 2 are ignored.
            if (i + 1 < count)
            {
                dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                                      attributes.GetRelativeName().c_str(),
                                      "WARNING: hardpoint %d: weapon_table entry %zu names no "
                                      "weapon; the %zu entries after it are ignored",
                                      index + 1, i + 1, count - i - 1);
            }
            break;
        }
        out.weapons.push_back(entry);
    }
    attributes.LeaveTable();
    attributes.EnterTable("default_position_info");
    ReadVector(attributes, "heading", Math::Vector3f{0.0f, 0.0f, 1.0f}, out.defaultHeading);
    ReadVector(attributes, "origin", Math::Vector3f{}, out.defaultOrigin);
    prop::GetFloatWithDefault(attributes, "muzzle_length", 0.0f, out.muzzleLength);
    attributes.LeaveTable();
}

bool ValidateWeaponEntry(const CombatExtInfo::WeaponEntry& entry, const PropertyBagGroup& group)
{
    if (FindWeaponBag(entry.weapon) != nullptr)
    {
        return true;
    }
    if (entry.weapon != nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "weapon property bag %s is invalid",
                              entry.weapon->GetFilename().c_str());
    }
    else
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              group.GetFilename().c_str(), "weapon property bag is invalid");
    }
    return false;
}

// "hardpoint_3" gives 2 and "hardpoint_2x" gives 1, as reading stops at the first non-digit.
// "hardpoint_" and "hardpoint_0" give -1: the first has no number, the second is below 1.
int32_t ParseHardpointName(std::string_view text)
{
    static constexpr std::string_view kPrefix = "hardpoint_";
    if (text.substr(0, kPrefix.size()) != kPrefix)
    {
        return -1;
    }
    // The leading digits after the prefix, as atoi reads them; a number beyond the int32
    // range names no hardpoint.
    const std::string_view digits = text.substr(kPrefix.size());
    int32_t number = 0;
    const auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    (void)end;
    return code == std::errc{} && number > 0 ? number - 1 : -1;
}

void CombatExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Loading again replaces the old hardpoints instead of adding to them.
    hardpoints.clear();
    attributes.EnterTable("hardpoints");
    const size_t count = attributes.GetChildCount();
    hardpoints.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        HardpointInfo hardpoint;
        LoadHardpointInfo(static_cast<int32_t>(i), attributes, hardpoint);
        hardpoints.push_back(std::move(hardpoint));
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

// Only weapons are erased, not hardpoints, so each hardpoint's index still equals its position.
// The remaining weapons keep their order; if the first is dropped, the next one takes its place as
// the starting weapon.
void CombatExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    for (HardpointInfo& hardpoint : hardpoints)
    {
        std::erase_if(hardpoint.weapons, [&group](const WeaponEntry& entry)
                      { return !ValidateWeaponEntry(entry, group); });
    }
}

// Load stores no entry without a blueprint, so the collector gets no null from it. A weapon listed
// on two hardpoints is added twice.
void CombatExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const HardpointInfo& hardpoint : hardpoints)
    {
        for (const WeaponEntry& entry : hardpoint.weapons)
        {
            collector.AddGroup(entry.weapon);
        }
    }
}

// Looks the bag up again for each entry, so one whose blueprint is not a loaded weapon is passed
// over instead of being dereferenced.
float CombatExtInfo::GetMaxWeaponRange() const
{
    float range = 0.0f;
    for (const HardpointInfo& hardpoint : hardpoints)
    {
        for (const WeaponEntry& entry : hardpoint.weapons)
        {
            if (const WeaponBag* weapon = FindWeaponBag(entry.weapon))
            {
                range = std::max(range, weapon->rangeMax);
            }
        }
    }
    return range;
}
