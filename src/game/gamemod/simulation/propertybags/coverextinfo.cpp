/*
 * Builds a table of cover effects for an entity, indexed like the cover types that the family
 * manager lists, so a cover type's index picks its entry directly. Load walks the family's names
 * rather than the file's tables, and gathers the slowest and fastest multiplier on the way to
 * derive one spread factor. PostLoadValidate and CollectDependencies then work on the action lists
 * that Load filled.
 */
#include "game/gamemod/simulation/propertybags/coverextinfo.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey CoverExtInfo::kKey{"cover_ext"};

namespace
{
constexpr float kSpreadScale = 2.5f;
}  // namespace

void CoverExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    const FamilyTable& covers =
        families != nullptr ? families->GetFamily(FamilyManager::kTypeCover) : kNoFamily;
    // Clearing before the resize gives default entries; a resize alone would keep values from an
    // earlier load.
    entries.clear();
    entries.resize(covers.typeNames.size());
    hasSpeedModifiers = false;
    float smallest = std::numeric_limits<float>::max();
    float largest = std::numeric_limits<float>::lowest();

    attributes.EnterTable("cover_table");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const std::string& name = covers.typeNames[i];
        CoverTypeEntry& entry = entries[i];
        if (attributes.HasTable(name))
        {
            attributes.EnterTable(name);
            prop::GetFloatWithDefault(attributes, "safety_value", -0.5f, 0.5f, 0.0f,
                                      entry.safetyValue);
            prop::GetFloatWithDefault(attributes, "speed_multiplier", 0.3f, 6.0f, 1.0f,
                                      entry.speedMultiplier);
            // Zero at normal speed: multiplier 0.5 gives 1, multiplier 2 gives -0.5. The lower
            // bound of 0.3 keeps the divisor away from zero.
            entry.speedPenalty = 1.0f / entry.speedMultiplier - 1.0f;
            attributes.EnterTable("actions");
            LoadActionList(entry.actions, attributes, ActionInfoRegistry::Global(), false);
            attributes.LeaveTable();
            attributes.LeaveTable();
        }
        else
        {
            prop::Warning(attributes, "cover_ext_info: no entry for cover type %s", name.c_str());
            entry = CoverTypeEntry{};
        }
        // Types without an entry count here too, with multiplier 1.
        smallest = std::min(smallest, entry.speedMultiplier);
        largest = std::max(largest, entry.speedMultiplier);
        hasSpeedModifiers = hasSpeedModifiers || entry.speedMultiplier != 1.0f;
    }
    attributes.LeaveTable();
    // Multipliers from 0.3 to 1.5 give 2.5 * 0.3 / 1.5 = 0.5; from 0.5 to 1 the 1.25 is cut to 1.
    // Without cover types, largest stays below smallest and the factor is 1.
    speedSpreadFactor =
        largest > smallest ? std::min(kSpreadScale * smallest / largest, 1.0f) : 1.0f;
}

void CoverExtInfo::PostLoadValidate(const PropertyBagGroup& group)
{
    for (CoverTypeEntry& entry : entries)
    {
        ValidateActionList(ActionInfoRegistry::Global(), group, entry.actions);
    }
}

void CoverExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    for (const CoverTypeEntry& entry : entries)
    {
        collector.AddActionList(&entry.actions);
    }
}
