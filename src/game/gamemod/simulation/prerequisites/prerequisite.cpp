/*
 * Builds requirement lists from attribute tables and evaluates them as a logical AND. Loading asks
 * the creator for one requirement per child of the named table. The two checks walk the list in
 * order, pass over entries the filter does not select, and stop at the first failure, so a list
 * with nothing applicable passes.
 */
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

#include <string>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitecheckcounts.h"

bool LoadPrerequisites(AttributesInterface& attributes, std::string_view tableName,
                       PrerequisiteList& out)
{
    // Cleared before the table test, so a failed load leaves an empty list, which passes both
    // checks.
    out.clear();
    if (!attributes.HasTable(tableName))
    {
        const std::string name(tableName);
        prop::Warning(attributes, "Warning - Trying to load missing requirements %s", name.c_str());
        return false;
    }
    attributes.EnterTable(tableName);
    const size_t count = attributes.GetChildCount();
    for (size_t i = 0; i < count; ++i)
    {
        // A null result adds nothing, so list positions need not match the table's child indices.
        if (std::shared_ptr<Prerequisite> requirement = CreateRequirement(i, attributes))
        {
            out.push_back(std::move(requirement));
        }
    }
    // Pairs with EnterTable; a return added between the two would leave the caller inside the
    // child table.
    attributes.LeaveTable();
    return true;
}

bool CheckPrerequisiteListForOwner(const PrerequisiteList& list, const PropertyBagGroup* subject,
                                   const ConstOwnerPointer& owner, int32_t reasonFilter,
                                   PrerequisiteCaller caller)
{
    for (const auto& requirement : list)
    {
        if (requirement == nullptr || !requirement->AppliesTo(reasonFilter))
        {
            continue;
        }
        // Requirements behind a failure are neither evaluated nor counted, so list order affects
        // the tallies.
        const bool met = requirement->IsSatisfiedByOwner(owner, subject, reasonFilter, caller);
        if (caller == PrerequisiteCaller::kSimulation)
        {
            PrerequisiteCheckCounts::Count(requirement->GetKindBit(), met);
        }
        if (!met)
        {
            return false;
        }
    }
    return true;
}

bool CheckPrerequisiteListForRecord(const PrerequisiteList& list, const PrerequisiteRecord& record,
                                    uint32_t excludedKinds, int32_t reasonFilter)
{
    for (const auto& requirement : list)
    {
        // Exclusion works by bit, so kinds that share one go together: 0x10000 drops both the
        // building and the knockback requirement. A mask of 0 excludes nothing.
        if (requirement != nullptr && (requirement->GetKindBit() & excludedKinds) == 0 &&
            requirement->AppliesTo(reasonFilter) &&
            !requirement->IsSatisfiedByRecord(record, reasonFilter, nullptr))
        {
            return false;
        }
    }
    return true;
}
