/*
 * Tests whether the owner is concealed, by reading a camouflage state per entity through
 * PrerequisiteOwnerQueries. An entity owner is tested directly; a squad is expanded into its
 * members, and each must pass the same IsConcealed test. No settings are read, so instances behave
 * alike.
 */
#include "game/gamemod/simulation/prerequisites/isinfiltratedprerequisite.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr uint32_t kFailureTextID = 9091006;
// The camouflage state of a concealed entity.
constexpr int32_t kConcealed = 3;

bool IsConcealed(const Entity& entity)
{
    const auto state = PrerequisiteOwnerQueries::Instance().GetEntityCamouflageState(entity);
    // An entity that reports no camouflage state counts as not concealed, so one such member makes
    // its whole squad fail.
    return state.has_value() && *state == kConcealed;
}
}  // namespace

IsInfiltratedPrerequisite::IsInfiltratedPrerequisite(const AttributesInterface&) {}

bool IsInfiltratedPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                    std::vector<LocString>*) const
{
    return true;
}

bool IsInfiltratedPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                   const PropertyBagGroup*, int32_t,
                                                   PrerequisiteCaller) const
{
    if (owner.GetKind() == OwnerPointer::OP_Entity)
    {
        return owner.GetEntity() != nullptr && IsConcealed(*owner.GetEntity());
    }
    // Owner kinds other than squad become a null pointer here, so they share the failure path of a
    // squad owner whose squad is missing.
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    if (squad == nullptr)
    {
        return false;
    }
    const std::vector<const Entity*> members = GetPrerequisiteSquadMembers(*squad);
    // all_of is true for an empty list and stops at the first member not concealed. The lambda
    // dereferences without a test, so the list must hold no null pointers.
    return std::all_of(members.begin(), members.end(),
                       [](const Entity* member) { return IsConcealed(*member); });
}

void IsInfiltratedPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}
