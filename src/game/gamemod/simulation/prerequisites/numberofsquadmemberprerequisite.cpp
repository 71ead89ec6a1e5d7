/*
 * Tests a squad's member count against a configured number with one of five comparisons. The
 * constructor turns the comparison's name into an enum value once, so a check only has to resolve
 * the owner to a squad and hand its count to Compare. Records are not measured and pass.
 */
#include "game/gamemod/simulation/prerequisites/numberofsquadmemberprerequisite.h"

#include <array>
#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/corvane/squad/squad.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

namespace
{
constexpr size_t kMaxComparisonLength = 63;
constexpr uint32_t kFailureTextID = 38084;

// The order must match the Comparison enum, since the index found here is cast straight to it:
// "greater_than" at index 2 becomes kGreaterThan.
constexpr std::array<const char*, 5> kComparisonNames{
    "equal_to", "less_than", "greater_than", "less_than_or_equal_to", "greater_than_or_equal_to"};
}  // namespace

NumberOfSquadMemberPrerequisite::NumberOfSquadMemberPrerequisite(
    const AttributesInterface& attributes)
{
    prop::GetIntWithDefault(attributes, "number_of_members", 8, m_number);
    std::string name;
    prop::GetStringWithDefault(attributes, "comparison", "", kMaxComparisonLength, name);
    // Leaves the kEqualTo of the member initialiser in place, without a warning.
    if (name.empty())
    {
        return;
    }
    for (size_t i = 0; i < kComparisonNames.size(); ++i)
    {
        if (ast::StringEqualNoCase(name.c_str(), kComparisonNames[i]))
        {
            m_comparison = static_cast<Comparison>(i);
            return;
        }
    }
    prop::Warning(attributes,
                  "Loading error in Number Of Squad Member Prerequisite, bad type name %s",
                  name.c_str());
    // A misspelt name does not fall back to equality: Compare's default branch then answers false
    // for every size.
    m_comparison = kUnknown;
}

bool NumberOfSquadMemberPrerequisite::Compare(int64_t size) const
{
    // Both sides are signed 64-bit, so a negative setting compares as negative: size 0 is greater
    // than -1.
    const int64_t number = m_number;
    switch (m_comparison)
    {
        case kEqualTo:
            return size == number;
        case kLessThan:
            return size < number;
        case kGreaterThan:
            return size > number;
        case kLessThanOrEqualTo:
            return size <= number;
        case kGreaterThanOrEqualTo:
            return size >= number;
        default:
            return false;
    }
}

bool NumberOfSquadMemberPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                          std::vector<LocString>*) const
{
    return true;
}

bool NumberOfSquadMemberPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                         const PropertyBagGroup*, int32_t,
                                                         PrerequisiteCaller) const
{
    const Squad* squad = GetPrerequisiteOwnerSquad(owner);
    // An owner without a squad is not treated as size 0, so it fails even for "less_than".
    return squad != nullptr && Compare(static_cast<int64_t>(squad->GetMemberCount()));
}

void NumberOfSquadMemberPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out = Localizer::GetString(kFailureTextID);
}
