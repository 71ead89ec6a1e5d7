#include "game/gamemod/simulation/propertybags/wargearextinfo.h"

#include <algorithm>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey WargearExtInfo::kKey{"wargear_ext"};

namespace
{
constexpr int32_t kWargearBlueprints = 21;

WargearExtInfo::RequirementCheck RecordCheck(const RequirementRecord& record)
{
    return [&record](const WargearExtInfo::LevelRecord& levels)
    {
        return CheckPrerequisiteListForRecord(levels.requirements, record, 0,
                                              Prerequisite::kReasonAll);
    };
}

WargearExtInfo::RequirementCheck SquadCheck(const Squad* squad)
{
    if (squad == nullptr)
    {
        return [](const WargearExtInfo::LevelRecord&) { return false; };
    }
    return [squad](const WargearExtInfo::LevelRecord& levels)
    {
        return CheckPrerequisiteListForOwner(levels.requirements, squad->GetBlueprint(),
                                             ConstOwnerPointer(squad), Prerequisite::kReasonAll);
    };
}
}  // namespace

void WargearExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    defaultWargear.clear();
    prop::LoadPropertyBagGroupList(attributes, "default_wargear", kWargearBlueprints,
                                   defaultWargear);
    defaultWargearLevels.clear();
    attributes.EnterTable("default_wargear_levels");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        LevelRecord record;
        prop::GetIntWithDefault(attributes, "minimum_level", 0, record.minimumLevel);
        prop::GetIntWithDefault(attributes, "priority", 0, record.priority);
        LoadPrerequisites(attributes, "requirements", record.requirements);
        prop::LoadPropertyBagGroupList(attributes, "wargear", kWargearBlueprints, record.wargear);
        defaultWargearLevels.push_back(std::move(record));
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    allWargear = defaultWargear;
    for (const LevelRecord& record : defaultWargearLevels)
    {
        allWargear.insert(allWargear.end(), record.wargear.begin(), record.wargear.end());
    }
    std::stable_sort(defaultWargearLevels.begin(), defaultWargearLevels.end(),
                     [](const LevelRecord& a, const LevelRecord& b) {
                         return a.priority != b.priority ? a.priority < b.priority
                                                         : a.minimumLevel > b.minimumLevel;
                     });
}

void WargearExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const PropertyBagGroup* wargear : allWargear)
    {
        collector.AddGroup(wargear);
    }
}

const WargearExtInfo::WargearList& WargearExtInfo::SelectDefaultWargear(
    int32_t level, const RequirementCheck& passes) const
{
    for (const LevelRecord& record : defaultWargearLevels)
    {
        if (record.minimumLevel <= level && (!passes || passes(record)))
        {
            return record.wargear;
        }
    }
    return defaultWargear;
}

size_t WargearExtInfo::GetDefaultWargearCount(int32_t level, const RequirementCheck& passes) const
{
    return SelectDefaultWargear(level, passes).size();
}

const PropertyBagGroup* WargearExtInfo::GetDefaultWargearAt(size_t index, int32_t level,
                                                            const RequirementCheck& passes) const
{
    const WargearList& list = SelectDefaultWargear(level, passes);
    return index < list.size() ? list[index] : nullptr;
}

size_t WargearExtInfo::GetDefaultWargearCountForRecord(const RequirementRecord& record,
                                                       int32_t level) const
{
    return GetDefaultWargearCount(level, RecordCheck(record));
}

const PropertyBagGroup* WargearExtInfo::GetDefaultWargearForRecord(const RequirementRecord& record,
                                                                   size_t index,
                                                                   int32_t level) const
{
    return GetDefaultWargearAt(index, level, RecordCheck(record));
}

size_t WargearExtInfo::GetDefaultWargearCountForSquad(const Squad* squad, int32_t level) const
{
    return GetDefaultWargearCount(level, SquadCheck(squad));
}

const PropertyBagGroup* WargearExtInfo::GetDefaultWargearForSquad(const Squad* squad, size_t index,
                                                                  int32_t level) const
{
    return GetDefaultWargearAt(index, level, SquadCheck(squad));
}
