/*
 * Loads an entity's default wargear and the level sets that may replace it, then answers which set
 * applies for a given level and requirement check. Load sorts the level sets so that selection can
 * simply take the first match, and PostLoadValidate later removes overlapping pieces from each
 * set. The count and index queries all go through SelectDefaultWargear; the variants for a stored
 * record and for a squad differ only in the check they build.
 */
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"

#include <algorithm>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/corvane/squad/squad.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"

const PropertyBagKey WargearExtInfo::kKey{"wargear_ext"};

namespace
{

// The returned check holds a reference to the record, so it must not outlive it; the callers here
// use it within a single call.
WargearExtInfo::RequirementCheck RecordCheck(const PrerequisiteRecord& record)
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
        // An empty check would let every level set pass, so a missing squad gets a check that
        // always fails, which leads the selection to the default list.
        return [](const WargearExtInfo::LevelRecord&) { return false; };
    }
    return [squad](const WargearExtInfo::LevelRecord& levels)
    {
        return CheckPrerequisiteListForOwner(levels.requirements, squad->GetBlueprint(),
                                             ConstOwnerPointer(squad), Prerequisite::kReasonAll);
    };
}
}  // namespace

// Clears the lists before filling them, so a repeated load does not add to the old content. Every
// level set is read before the combined list is built and the sort runs.
void WargearExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    defaultWargear.clear();
    prop::LoadPropertyBagGroupList(attributes, "default_wargear", BGT_Wargear, defaultWargear);
    defaultWargearLevels.clear();
    attributes.EnterTable("default_wargear_levels");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        attributes.EnterChild(i);
        LevelRecord record;
        prop::GetIntWithDefault(attributes, "minimum_level", 0, record.minimumLevel);
        prop::GetIntWithDefault(attributes, "priority", 0, record.priority);
        LoadPrerequisites(attributes, "requirements", record.requirements);
        prop::LoadPropertyBagGroupList(attributes, "wargear", BGT_Wargear, record.wargear);
        defaultWargearLevels.push_back(std::move(record));
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    // Built before the sort and before overlapping pieces are removed, so it follows file order
    // and still names pieces that PostLoadValidate drops from the other lists.
    allWargear = defaultWargear;
    for (const LevelRecord& record : defaultWargearLevels)
    {
        allWargear.insert(allWargear.end(), record.wargear.begin(), record.wargear.end());
    }
    // Puts the sets in the order in which SelectDefaultWargear tries them. Sets with (priority,
    // minimum level) of (0, 5), (1, 20) and (0, 10) become (0, 10), (0, 5), (1, 20). Level 12 then
    // gets the set for 10, and so does level 25, because a lower priority number goes before a
    // higher level. The stable sort is what keeps file order for equal keys.
    std::stable_sort(defaultWargearLevels.begin(), defaultWargearLevels.end(),
                     [](const LevelRecord& a, const LevelRecord& b) {
                         return a.priority != b.priority ? a.priority < b.priority
                                                         : a.minimumLevel > b.minimumLevel;
                     });
}

// Each list is checked on its own and never against another, since a level set replaces the
// default list instead of adding to it.
void WargearExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    RemoveOverlappingWargear(defaultWargear, group, WargearWearer::Entity);
    for (LevelRecord& record : defaultWargearLevels)
    {
        RemoveOverlappingWargear(record.wargear, group, WargearWearer::Entity);
    }
}

// Compares each kept piece with those after it, so a removed piece no longer blocks others. If A
// conflicts with B and B with C, but A not with C, B is removed and both A and C stay.
void RemoveOverlappingWargear(std::vector<const PropertyBagGroup*>& list,
                              const PropertyBagGroup& blueprint, WargearWearer wearer)
{
    const bool strict = wearer == WargearWearer::Entity;
    // Only the squad test looks at the blueprint's own slots; for an entity the conflict test gets
    // no blueprint.
    const PropertyBagGroup* squadBlueprint = strict ? nullptr : &blueprint;
    for (size_t kept = 0; kept < list.size(); ++kept)
    {
        if (list[kept] == nullptr)
        {
            continue;
        }
        const Wargear& first = *RequireWargear(*list[kept]);
        for (size_t later = kept + 1; later < list.size();)
        {
            // The null test has to come first, because the conflict test dereferences the entry.
            if (list[later] == nullptr ||
                !WargearSlotsConflict(squadBlueprint, first, *RequireWargear(*list[later]), strict))
            {
                ++later;
                continue;
            }
            if (strict)
            {
                dbContent::LogMessage(
                    dbContent::MT_Error, dbContent::CT_Blueprint, blueprint.GetFilename().c_str(),
                    "WargearExt: Overlapping default wargear ('%s' and '%s'). "
                    "The second piece will be ignored.",
                    list[kept]->GetFilename().c_str(), list[later]->GetFilename().c_str());
            }
            else
            {
                dbContent::LogMessage(
                    dbContent::MT_Error, dbContent::CT_Blueprint, blueprint.GetFilename().c_str(),
                    "SquadWargearExt: Overlapping default wargear ('%s' and "
                    "'%s'). The second piece will be ignored.",
                    list[kept]->GetFilename().c_str(), list[later]->GetFilename().c_str());
            }
            // The index `later` is not advanced, since the next piece has just moved into this
            // position. Erasing behind `kept` leaves that entry in place, and `first` refers to
            // the wargear bag, not to an element of the list.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(later));
        }
    }
}

// Walks the combined list, so a piece named in several sets is handed to the collector once for
// each mention.
void WargearExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const PropertyBagGroup* wargear : allWargear)
    {
        collector.AddGroup(wargear);
    }
}

// Depends on the order set up in Load, as the first match wins. The result refers to a list inside
// this object, so a later load changes what the caller sees.
const WargearExtInfo::WargearList& WargearExtInfo::SelectDefaultWargear(
    int32_t level, const RequirementCheck& passes) const
{
    for (const LevelRecord& record : defaultWargearLevels)
    {
        // The level is compared first, so the requirements are not evaluated for a set the unit
        // has not reached.
        if (record.minimumLevel <= level && (!passes || passes(record)))
        {
            return record.wargear;
        }
    }
    return defaultWargear;
}

// Ignores level and requirements, and searches the validated lists instead of the combined one, so
// a piece dropped for overlapping does not count as default wargear.
bool WargearExtInfo::IsDefaultWargear(const PropertyBagGroup* wargear) const
{
    if (std::ranges::find(defaultWargear, wargear) != defaultWargear.end())
    {
        return true;
    }
    return std::ranges::any_of(
        defaultWargearLevels, [wargear](const LevelRecord& record)
        { return std::ranges::find(record.wargear, wargear) != record.wargear.end(); });
}

size_t WargearExtInfo::GetDefaultWargearCount(int32_t level, const RequirementCheck& passes) const
{
    return SelectDefaultWargear(level, passes).size();
}

// Selects the list anew on every call. A loop over the indices must pass the same level and check
// as the count did, or the two may refer to different sets; an index beyond the selected list
// gives null.
const PropertyBagGroup* WargearExtInfo::GetDefaultWargearAt(size_t index, int32_t level,
                                                            const RequirementCheck& passes) const
{
    const WargearList& list = SelectDefaultWargear(level, passes);
    return index < list.size() ? list[index] : nullptr;
}

size_t WargearExtInfo::GetDefaultWargearCountForRecord(const PrerequisiteRecord& record,
                                                       int32_t level) const
{
    return GetDefaultWargearCount(level, RecordCheck(record));
}

const PropertyBagGroup* WargearExtInfo::GetDefaultWargearForRecord(const PrerequisiteRecord& record,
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
