/*
 * Resolves formation and distribution names to blueprint groups while loading, so that later
 * queries only index a table. The table's size and order come from the cover family, which
 * therefore has to be loaded before this bag. GetFormationGroup goes back to the same family for a
 * cover type outside the table, and CollectDependencies reports the distribution and the table's
 * entries.
 */
#include "game/gamemod/simulation/propertybags/squadformationextinfo.h"

#include <algorithm>
#include <string>

#include "engine/corvane/propertysystem/ipbgdependencycollector.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

const PropertyBagKey SquadFormationExtInfo::kKey{"squad_formation_ext"};

namespace
{
constexpr size_t kMaxGroupNameLength = 511;
constexpr const char* kDefaultFormation = "formation\\default";
constexpr const char* kDefaultDistribution = "squad_distribution\\default_distribution";

const PropertyBagGroup* FindGroup(const std::string& name)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return groups != nullptr && !name.empty() ? groups->GetGroup(name) : nullptr;
}

const FamilyTable& CoverFamily()
{
    static const FamilyTable kNoFamily;
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr ? families->GetFamily(FamilyManager::kTypeCover) : kNoFamily;
}
}  // namespace

void SquadFormationExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "move_dest_cover_search_radius", 0.0f, 10.0f, 3.0f,
                              moveDestCoverSearchRadius);
    prop::GetFloatWithDefault(attributes, "idle_cover_search_radius", 0.0f, 1000.0f, 10.0f,
                              idleCoverSearchRadius);
    const FamilyTable& covers = CoverFamily();
    std::string name;
    prop::GetStringWithDefault(attributes, "formation_default", kDefaultFormation,
                               kMaxGroupNameLength, name);
    const PropertyBagGroup* defaultFormation = FindGroup(name);
    // An empty name and an unknown name both end here. The fallback lookup can fail as well, in
    // which case the table below is filled with null.
    if (defaultFormation == nullptr)
    {
        prop::Warning(attributes,
                      "WARNING: Default cover-type in cover_formation_table does not have a squad "
                      "formation and it needs one!");
        defaultFormation = FindGroup(kDefaultFormation);
    }
    // One entry per cover type, replacing what an earlier load left. Filling the whole table first
    // means the loop below only has to write the entries it can resolve.
    coverFormationTable.assign(covers.typeNames.size(), defaultFormation);
    if (attributes.HasTable("cover_formation_table"))
    {
        attributes.EnterTable("cover_formation_table");
        for (size_t i = 0; i < coverFormationTable.size(); ++i)
        {
            prop::GetStringWithDefault(attributes, covers.typeNames[i], kDefaultFormation,
                                       kMaxGroupNameLength, name);
            // A name that matches no group leaves the entry as filled above. With four cover types
            // and an unknown name for the third, entry 2 keeps the default formation and the loop
            // goes on with entry 3.
            if (const PropertyBagGroup* group = FindGroup(name))
            {
                coverFormationTable[i] = group;
            }
        }
        attributes.LeaveTable();
    }
    prop::GetStringWithDefault(attributes, "squad_distribution", kDefaultDistribution,
                               kMaxGroupNameLength, name);
    squadDistribution = FindGroup(name);
    // The distribution falls back without a warning, unlike the default formation.
    if (squadDistribution == nullptr)
    {
        squadDistribution = FindGroup(kDefaultDistribution);
    }
}

void SquadFormationExtInfo::CollectDependencies(IPBGDependencyCollector& collector) const
{
    collector.AddGroup(squadDistribution);
    // Several cover types may share a formation, so the collector can be given the same group more
    // than once.
    for (const PropertyBagGroup* group : coverFormationTable)
    {
        collector.AddGroup(group);
    }
}

const PropertyBagGroup* SquadFormationExtInfo::GetFormationGroup(int32_t coverType) const
{
    // The sign is tested before the cast, as a negative number would turn into a huge size_t. With
    // four entries, 9 and -1 both take the family's default index, say 1; a default of -1 becomes
    // 0.
    if (coverType < 0 || static_cast<size_t>(coverType) >= coverFormationTable.size())
    {
        // The family's default cover type; its first type without a loaded family.
        coverType = std::max(CoverFamily().defaultIndex, 0);
    }
    // Tested again because the replacement index can also lie outside, as 0 does when the table is
    // empty.
    return coverType >= 0 && static_cast<size_t>(coverType) < coverFormationTable.size()
               ? coverFormationTable[static_cast<size_t>(coverType)]
               : nullptr;
}
