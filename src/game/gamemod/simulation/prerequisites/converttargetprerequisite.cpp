/*
 * Wraps a requirement list so that live checks and failure texts see a converted owner. Loading
 * turns the promotion name into a target kind, and Convert applies it on each live check and when
 * the text is first built.
 */
#include "game/gamemod/simulation/prerequisites/converttargetprerequisite.h"

#include <string>

#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

namespace
{
constexpr size_t kMaxPromotionLength = 63;
constexpr uint32_t kFailureTextID = 38070;
}  // namespace

ConvertTargetPrerequisite::ConvertTargetPrerequisite(AttributesInterface& attributes)
{
    std::string name;
    // A name longer than 63 characters is ignored and leaves kNone. A missing one still goes
    // through TargetKindFromName, as an empty name.
    if (ReadPrerequisiteName(attributes, "target_promotion", kMaxPromotionLength, name))
    {
        m_promotion = static_cast<Promotion>(TargetKindFromName(name));
    }
    LoadPrerequisites(attributes, "sub_requirements", m_subRequirements);
}

ConstOwnerPointer ConvertTargetPrerequisite::Convert(const ConstOwnerPointer& owner) const
{
    return ConvertTarget(m_promotion, owner);
}

bool ConvertTargetPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record,
                                                    int32_t reasonFilter,
                                                    std::vector<LocString>*) const
{
    // A record is checked as it stands; the promotion has no effect here.
    return CheckPrerequisiteListForRecord(m_subRequirements, record, 0, reasonFilter);
}

bool ConvertTargetPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                   const PropertyBagGroup* subject,
                                                   int32_t reasonFilter,
                                                   PrerequisiteCaller caller) const
{
    // Only the owner is replaced; the subject, the filter and the caller reach the list unchanged.
    return CheckPrerequisiteListForOwner(m_subRequirements, subject, Convert(owner), reasonFilter,
                                         caller);
}

void ConvertTargetPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer& owner) const
{
    // Kept from the first request, so the texts reflect the owner given then.
    out = m_failureText.Get(
        [&](LocString& text)
        {
            LocString texts;
            BuildPrerequisiteListText(m_subRequirements, Convert(owner), texts);
            Localizer::FormatText(text, kFailureTextID, texts);
        });
}
