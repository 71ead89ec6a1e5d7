/*
 * Checks whether an entity stands in one of a configured set of cover types. The constructor
 * resolves numbered names to family type indices once, and the owner check compares an entity's
 * current cover index with that list. FamilyManager must already hold its cover types when a
 * requirement is built; otherwise no name is accepted and the requirement fails for every owner.
 */
#include "game/gamemod/simulation/prerequisites/incoverprerequisite.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/corvane/squad/squad.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
constexpr uint32_t kFailureTextID = 38078;
constexpr size_t kMaxNameLength = FamilyManager::kMaxNameLength;
// Two decimal digits name the keys.
constexpr int kMaxCoverKeys = 99;
}  // namespace

InCoverPrerequisite::InCoverPrerequisite(AttributesInterface& walker)
{
    // Moves the caller's walker into the subtable. The LeaveTable after the loop has to be reached
    // on every path, or the caller would go on reading from the wrong table.
    walker.EnterTable("cover_type_table");
    const FamilyManager* families = FamilyManager::Instance();
    const size_t typeCount =
        families != nullptr ? families->GetTypeCount(FamilyManager::kTypeCover) : 0;
    // Keys start at cover_type_01 and the first missing number ends the list: with 01, 02 and 04
    // present, 04 is never read.
    for (int i = 1; i <= kMaxCoverKeys; ++i)
    {
        char key[16];
        std::snprintf(key, sizeof(key), "cover_type_%02d", i);
        if (!walker.HasValue(key))
        {
            break;
        }
        std::string name;
        prop::GetStringWithDefault(walker, key, "", kMaxNameLength, name);
        // An empty name skips only its own slot, while a missing key ends the loop.
        if (name.empty())
        {
            continue;
        }
        const int32_t index = FindFamilyTypeIndex(FamilyManager::kTypeCover, name);
        // The sign is tested before the cast, which would turn a negative index into a huge
        // unsigned value. Without a FamilyManager the count is 0 and every index is refused.
        if (index >= 0 && static_cast<size_t>(index) < typeCount)
        {
            m_coverTypes.push_back(index);
        }
    }
    walker.LeaveTable();
}

bool InCoverPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                              std::vector<LocString>*) const
{
    return true;
}

bool InCoverPrerequisite::IsInCover(const Entity& entity) const
{
    const int32_t type = PrerequisiteOwnerQueries::Instance().GetEntityCoverType(entity);
    return std::find(m_coverTypes.begin(), m_coverTypes.end(), type) != m_coverTypes.end();
}

bool InCoverPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                             const PropertyBagGroup*, int32_t,
                                             PrerequisiteCaller) const
{
    // With no accepted cover type there is nothing to match, so the entity and member lookups are
    // skipped.
    if (m_coverTypes.empty())
    {
        return false;
    }
    if (owner.GetKind() == OwnerPointer::OP_Entity)
    {
        const Entity* entity = owner.GetEntity();
        return entity != nullptr && IsInCover(*entity);
    }
    // Entity owners were settled above by their own cover, never by that of their squad; owners of
    // other kinds get null here and fail.
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    if (squad == nullptr)
    {
        return false;
    }
    const std::vector<const Entity*> members = GetPrerequisiteSquadMembers(*squad);
    // One member in a listed cover type is enough for the whole squad; a squad without members
    // fails.
    return std::any_of(members.begin(), members.end(),
                       [this](const Entity* member) { return IsInCover(*member); });
}

void InCoverPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}
