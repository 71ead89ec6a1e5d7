#include "game/gamemod/simulation/propertybags/wargear.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

const PropertyBagKey Wargear::kKey{"wargear", true};

namespace
{
constexpr int32_t kSquadBlueprints = 1;
constexpr int32_t kRaceBlueprints = 4;
constexpr int32_t kWeaponBlueprints = 9;
constexpr size_t kMaxNameLength = 255;
constexpr int kMessageError = 1;
constexpr int kContentBlueprint = 2;

constexpr std::array<std::string_view, 4> kQualityNames = {"common", "rare", "epic", "legendary"};
constexpr std::array<std::string_view, 3> kLeaderEquipTypeNames = {"leader_only",
                                                                   "leader_preferred", "no_leader"};

// The index of the text among the names (ignoring case unless `exactCase`); -1 when absent.
template <size_t N>
int32_t FindName(const std::array<std::string_view, N>& names, std::string_view text,
                 bool exactCase)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (exactCase ? text == names[i] : base::EqualsNoCase(text, names[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The named value of the key: its index among the names, or `fallback` with the message when
// the key is absent or names none of them.
template <size_t N>
int32_t ReadNamed(const AttributesInterface& attributes, std::string_view key,
                  const std::array<std::string_view, N>& names, bool exactCase, int32_t fallback,
                  const char* message)
{
    std::string text;
    prop::GetStringWithDefault(attributes, key, "", kMaxNameLength, text);
    const int32_t index = FindName(names, text, exactCase);
    if (index >= 0)
    {
        return index;
    }
    dbContent::LogMessage(kMessageError, kContentBlueprint, attributes.GetRelativeName().c_str(),
                          "%s", message);
    return fallback;
}

// Slots count from 1 in the data and from 0 in memory; 0 and 1 are both the first.
int32_t ReadSlot(const AttributesInterface& attributes)
{
    int32_t value = 0;
    prop::GetIntWithDefault(attributes, "slot", 0, value);
    return value >= 1 ? value - 1 : value;
}
}  // namespace

void Wargear::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    kind = static_cast<WargearKind>(
        ReadNamed(attributes, "type", kWargearKindNames, false, kWargearNone, "type is malformed"));
    slot = ReadSlot(attributes);
    prop::GetBoolWithDefault(attributes, "exclusive", false, exclusive);
    prop::GetBoolWithDefault(attributes, "unique", false, unique);
    prop::GetIntWithDefault(attributes, "level", 1, level);
    race = prop::GetPropertyBagGroup(attributes, "race", kRaceBlueprints);
    prop::GetBoolWithDefault(attributes, "ignore_level_requirement_when_dropping", false,
                             ignoreLevelRequirementWhenDropping);
    leaderEquipType = static_cast<WargearLeaderEquipType>(ReadNamed(
        attributes, "leader_equip_type", kLeaderEquipTypeNames, false, kWargearLeaderPreferred,
        "leader_equip_type is malformed, using WLET_LeaderPreferred"));
    quality = static_cast<WargearQuality>(ReadNamed(attributes, "quality", kQualityNames, true,
                                                    kWargearCommon,
                                                    "quality is malformed, using WQ_Common"));
    weapons.clear();
    prop::LoadPropertyBagGroupList(attributes, "weapons", kWeaponBlueprints, weapons);

    // Drop types name entries of their family; a name it does not hold is reported and left
    // out, so that no drop table is indexed with -1.
    droppedBy.clear();
    const FamilyManager* families = FamilyManager::Instance();
    attributes.EnterTable("dropped_by");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        const int32_t index =
            families != nullptr
                ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kUnitWargearDropType),
                                      name)
                : -1;
        if (index >= 0)
        {
            droppedBy.push_back(index);
        }
        else
        {
            prop::Warning(attributes, "dropped_by: '%s' is no unit_wargear_drop_type",
                          name.c_str());
        }
    }
    attributes.LeaveTable();

    validCampaigns.clear();
    attributes.EnterTable("valid_campaigns");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string name;
        prop::GetStringAtIndexWithDefault(attributes, i, "", kMaxNameLength, name);
        if (!name.empty())
        {
            validCampaigns.push_back(Dictionary::Instance().GetKey(name));
        }
    }
    attributes.LeaveTable();

    requirements.clear();
    if (attributes.HasTable("requirements"))
    {
        LoadPrerequisites(attributes, "requirements", requirements);
    }

    // Overrides naming no squad blueprint are left out.
    squadOverrides.clear();
    if (attributes.HasTable("multi_squads"))
    {
        attributes.EnterTable("multi_squads");
        for (size_t i = 0; i < attributes.GetChildCount(); ++i)
        {
            attributes.EnterChild(i);
            SquadOverride entry;
            entry.squadBlueprint = prop::GetPropertyBagGroup(attributes, "sbp", kSquadBlueprints);
            prop::GetBoolWithDefault(attributes, "exclusive", false, entry.exclusive);
            entry.slot = ReadSlot(attributes);
            if (entry.squadBlueprint != nullptr)
            {
                squadOverrides.push_back(entry);
            }
            attributes.LeaveTable();
        }
        attributes.LeaveTable();
    }
}

namespace
{
const Wargear::SquadOverride* FindOverride(const Wargear& wargear,
                                           const PropertyBagGroup* squadBlueprint)
{
    if (squadBlueprint == nullptr)
    {
        return nullptr;
    }
    for (const Wargear::SquadOverride& entry : wargear.squadOverrides)
    {
        if (entry.squadBlueprint == squadBlueprint)
        {
            return &entry;
        }
    }
    return nullptr;
}
}  // namespace

int32_t Wargear::GetSlot(const PropertyBagGroup* squadBlueprint) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    return entry != nullptr ? entry->slot : slot;
}

bool Wargear::IsExclusive(const PropertyBagGroup* squadBlueprint) const
{
    const SquadOverride* entry = FindOverride(*this, squadBlueprint);
    return entry != nullptr ? entry->exclusive : exclusive;
}

bool Wargear::IsMeleeWeapon() const
{
    return !weapons.empty() && weapons.front() != nullptr &&
           RequireWeaponBag(*weapons.front())->isMelee;
}

bool WargearSlotsConflict(const PropertyBagGroup* squadBlueprint, const Wargear& a,
                          const Wargear& b, bool strict)
{
    if (&a == &b)
    {
        return true;
    }
    const int32_t slotA = a.GetSlot(squadBlueprint);
    const int32_t slotB = b.GetSlot(squadBlueprint);
    const bool exclusiveA = a.IsExclusive(squadBlueprint);
    const bool exclusiveB = b.IsExclusive(squadBlueprint);
    if (a.kind != b.kind || a.kind > kWargearConsumable)
    {
        return false;
    }
    if (a.kind == kWargearWeapon && strict)
    {
        return slotA == slotB && exclusiveA == exclusiveB && a.IsMeleeWeapon() == b.IsMeleeWeapon();
    }
    if (a.kind == kWargearWeapon || a.kind == kWargearArmour)
    {
        const bool apart =
            (a.leaderEquipType == kWargearLeaderOnly && b.leaderEquipType == kWargearNoLeader) ||
            (a.leaderEquipType == kWargearNoLeader && b.leaderEquipType == kWargearLeaderOnly);
        return !apart && (slotA == slotB || exclusiveA || exclusiveB);
    }
    return slotA == slotB && (exclusiveA || exclusiveB);
}
