/*
 * Tests the energy of the owner's squad against one bound read from data. The constructor reduces
 * the two texts to flags; the owner check then finds the squad, fetches its available energy,
 * divides by the maximum if asked and compares. A value that cannot be obtained on the way fails
 * the check, whichever bound is set.
 */
#include "game/gamemod/simulation/prerequisites/energyprerequisite.h"

#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr size_t kMaxNameLength = 63;
}  // namespace

EnergyPrerequisite::EnergyPrerequisite(const AttributesInterface& attributes)
{
    prop::GetFloatWithDefault(attributes, "level", 1.0f, m_level);
    std::string text;
    prop::GetStringWithDefault(attributes, "cap", "min", kMaxNameLength, text);
    // Any text other than "min", even a misspelt one, selects the upper bound.
    m_minimum = ast::StringEqualNoCase(text.c_str(), "min");
    prop::GetStringWithDefault(attributes, "measure", "value", kMaxNameLength, text);
    m_percent = ast::StringEqualNoCase(text.c_str(), "percent");
}

bool EnergyPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                             std::vector<LocString>*) const
{
    return false;
}

bool EnergyPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner, const PropertyBagGroup*,
                                            int32_t, PrerequisiteCaller) const
{
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    if (squad == nullptr)
    {
        return false;
    }
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    const auto energy = queries.GetSquadAvailableEnergy(*squad);
    if (!energy.has_value())
    {
        return false;
    }
    float value = *energy;
    if (m_percent)
    {
        const auto maximum = queries.GetSquadMaxEnergy(*squad);
        // The negated comparison rejects 0, negative and NaN maximums before the division.
        if (!maximum.has_value() || !(*maximum > 0.0f))
        {
            return false;
        }
        value /= *maximum;
    }
    // Both bounds are inclusive: 30 energy of 120 gives 0.25 in percent mode, so a level of 0.25
    // holds with either cap, while 0.5 holds only as an upper bound.
    return m_minimum ? value >= m_level : value <= m_level;
}

void EnergyPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
