/*
 * Tests whether the player behind an owner has one particular race, by comparing the blueprint
 * read at construction with the one the installed owner queries report. A test against a record
 * fails, and both ways of asking for a failure text give the same localised string.
 */
#include "game/gamemod/simulation/prerequisites/raceprerequisite.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr uint32_t kFailureTextID = 38082;
}  // namespace

RacePrerequisite::RacePrerequisite(const AttributesInterface& attributes)
{
    m_race = prop::GetPropertyBagGroup(attributes, "race", BGT_Race);
}

bool RacePrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                           std::vector<LocString>* texts) const
{
    if (texts != nullptr)
    {
        texts->push_back(Localizer::GetString(kFailureTextID));
    }
    return false;
}

bool RacePrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup*,
                                          int32_t, PrerequisiteCaller) const
{
    const Player* player = owner.GetOwningPlayer();
    // Blueprints are compared by address. The null test on m_race has to stay: GetPlayerRace
    // returns null for a player without a race, which would otherwise match an unnamed one.
    return m_race != nullptr && player != nullptr &&
           PrerequisiteOwnerQueries::Instance().GetPlayerRace(*player) == m_race;
}

void RacePrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}
