/*
 * Tests that the owner's squad is not under cease-fire. The squad is found with
 * GetPrerequisiteOwnerSquad and its cease-fire count read through PrerequisiteOwnerQueries; no
 * settings are involved. A missing squad and a missing count give opposite results.
 */
#include "game/gamemod/simulation/prerequisites/notinceasefireprerequisite.h"

#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr uint32_t kFailureTextID = 9041865;
}  // namespace

NotInCeaseFirePrerequisite::NotInCeaseFirePrerequisite(const AttributesInterface&) {}

bool NotInCeaseFirePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                     std::vector<LocString>*) const
{
    return true;
}

bool NotInCeaseFirePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                    const PropertyBagGroup*, int32_t,
                                                    PrerequisiteCaller) const
{
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    if (squad == nullptr)
    {
        // Without a squad there is no count to read, so the requirement is met.
        return true;
    }
    // The result is an optional count, not a flag: 0 passes, while 1 or 2 fails until the count is
    // back at 0.
    const auto ceaseFire = PrerequisiteOwnerQueries::Instance().GetSquadCeaseFire(*squad);
    // A squad without its stance extension cannot tell: the check fails.
    return ceaseFire.has_value() && *ceaseFire <= 0;
}

void NotInCeaseFirePrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}
