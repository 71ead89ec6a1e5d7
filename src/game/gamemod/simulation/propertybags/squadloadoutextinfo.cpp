/*
 * Builds a squad's unit list from its table and answers queries about it. Load passes each child
 * of unit_list through ReadSquadLoadoutEntry, keeps the entries that name an entity blueprint,
 * fills an empty list with a placeholder, then sums the maximum count and reads the squad type and
 * terminator squad. The getters work on what Load stored; GetReinforceEBP also queries the leader
 * bag of the listed blueprints at the time of the call.
 */
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"

#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/stubbags.h"

const PropertyBagKey SquadLoadoutExtInfo::kKey{"squad_loadout_ext"};

namespace
{
constexpr size_t kMaxSquadTypeLength = 511;

// One entry of "unit_list"; false when it names no existing entity blueprint.
bool ReadSquadLoadoutEntry(const AttributesInterface& attributes,
                           SquadLoadoutExtInfo::UnitEntry& entry)
{
    prop::GetIntWithDefault(attributes, "max", 1, 100, 1, entry.max);
    prop::GetIntWithDefault(attributes, "num", 0, 100, 1, entry.num);
    // The two numbers are read independently, so they can disagree. With num = 4 and no max, max
    // defaults to 1 and num is logged and lowered to 1.
    if (entry.num > entry.max)
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "WARNING: unit starting number %d higher than the max %d for %s",
                              entry.num, entry.max, attributes.GetRelativeName().c_str());
        entry.num = entry.max;
    }
    std::string type;
    prop::GetStringWithDefault(attributes, "type", "", SquadLoadoutExtInfo::kMaxTypeNameLength,
                               type);
    // The key "type" is read twice: here as text, to tell an absent name from an unknown one, and
    // below as a blueprint reference. An absent name drops the entry silently; an unknown one logs
    // an error first.
    if (type.empty())
    {
        return false;
    }
    entry.entityBlueprint = prop::GetPropertyBagGroup(attributes, "type", BGT_Entity);
    if (entry.entityBlueprint == nullptr)
    {
        dbContent::LogMessage(
            dbContent::MT_Error, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
            "SquadLoadoutExt references EBP %s which doesn't exist.", type.c_str());
        return false;
    }
    // Set only after the blueprint was found, so a valid entry has a non-null blueprint.
    entry.valid = true;
    return true;
}

int32_t ReadSquadType(const AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "squad_type", "", kMaxSquadTypeLength, name);
    const FamilyManager* families = FamilyManager::Instance();
    const int32_t index =
        families != nullptr
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kSquadType), name)
            : -1;
    // A missing family manager and an unknown name both arrive here as -1 and end as type 0, so
    // the result is never negative.
    if (index >= 0)
    {
        return index;
    }
    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Blueprint,
                          attributes.GetRelativeName().c_str(),
                          "Invalid squad_type, default to 0.");
    return 0;
}
}  // namespace

void SquadLoadoutExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Starting from an empty list lets a repeated Load replace the entries instead of appending to
    // them.
    unitList.clear();
    attributes.EnterTable("unit_list");
    const size_t count = attributes.GetChildCount();
    unitList.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        UnitEntry entry;
        if (ReadSquadLoadoutEntry(attributes, entry))
        {
            unitList.push_back(entry);
        }
        // Runs for dropped entries too; otherwise the next EnterChild would start inside this
        // entry's table.
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    if (unitList.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "SquadLoadoutExt has no valid EBPs.");
        // The placeholder keeps max 1, num 1 and no blueprint, so it adds 1 to GetStartingCount
        // but nothing to GetMaxCount.
        unitList.push_back(UnitEntry{});
    }
    m_maxCount = 0;
    for (const UnitEntry& entry : unitList)
    {
        // Entries with max 6 and 1 give 7. The sum is taken after the placeholder is added, which
        // is why the blueprint is tested.
        m_maxCount += entry.entityBlueprint != nullptr ? entry.max : 0;
    }
    squadType = ReadSquadType(attributes);
    terminatorModeSquad = prop::GetPropertyBagGroup(attributes, "terminator_mode_sbp", BGT_Squad);
}

const PropertyBagGroup* SquadLoadoutExtInfo::GetUnitEBP(size_t index) const
{
    return index < unitList.size() ? unitList[index].entityBlueprint : nullptr;
}

int32_t SquadLoadoutExtInfo::GetUnitNum(size_t index) const
{
    return index < unitList.size() ? unitList[index].num : 0;
}

int32_t SquadLoadoutExtInfo::GetStartingCount() const
{
    int32_t count = 0;
    for (const UnitEntry& entry : unitList)
    {
        count += entry.num;
    }
    return count;
}

const PropertyBagGroup* SquadLoadoutExtInfo::GetReinforceEBP() const
{
    // A leader reinforces only when its leader bag says it can.
    for (const UnitEntry& entry : unitList)
    {
        if (!entry.valid || entry.entityBlueprint == nullptr)
        {
            continue;
        }
        // A unit without a leader bag is accepted at once. If a leader that cannot reinforce comes
        // first and a rifleman second, the rifleman's blueprint is returned.
        const LeaderExtInfo* leader = Query<LeaderExtInfo>(*entry.entityBlueprint);
        if (leader == nullptr || leader->canReinforce)
        {
            return entry.entityBlueprint;
        }
    }
    return nullptr;
}
