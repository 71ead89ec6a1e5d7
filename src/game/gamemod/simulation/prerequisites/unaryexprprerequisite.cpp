/*
 * Negates the result of a list of child requirements. Load recognises the operation name and reads
 * the children; the checks and the failure text then depend on m_operation being kNot. Any other
 * operation leaves it at kUnknown, which makes both checks return false without looking at the
 * children.
 */
#include "game/gamemod/simulation/prerequisites/unaryexprprerequisite.h"

#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

namespace
{
constexpr size_t kMaxOperationLength = 31;
constexpr uint32_t kNotTextID = 38087;
}  // namespace

std::shared_ptr<UnaryExprPrerequisite> UnaryExprPrerequisite::Load(AttributesInterface& attributes)
{
    auto requirement = std::make_shared<UnaryExprPrerequisite>();
    std::string operation;
    const bool fits = ReadPrerequisiteName(attributes, "operation", kMaxOperationLength, operation);
    // A name that does not fit is rejected even if its text compares equal, and the comparison
    // ignores case, so "NOT" is accepted.
    if (fits && ast::StringEqualNoCase(operation.c_str(), "not"))
    {
        requirement->m_operation = kNot;
    }
    else
    {
        prop::Warning(attributes, "Loading error in unary target validation, bad type name %s",
                      operation.c_str());
    }
    // The children are loaded after a bad operation too, so GetChildren still exposes them to code
    // that walks the requirements.
    LoadPrerequisites(attributes, "requirements", requirement->m_children);
    return requirement;
}

bool UnaryExprPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record,
                                                int32_t reasonFilter, std::vector<LocString>*) const
{
    // The operation test has to stand outside the negation; an unknown operation would otherwise
    // pass whenever the list fails. The unnamed texts argument means that a failed "not" reports
    // no text from here.
    return m_operation == kNot &&
           !CheckPrerequisiteListForRecord(m_children, record, 0, reasonFilter);
}

bool UnaryExprPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                               const PropertyBagGroup* blueprint,
                                               int32_t reasonFilter,
                                               PrerequisiteCaller caller) const
{
    return m_operation == kNot &&
           !CheckPrerequisiteListForOwner(m_children, blueprint, owner, reasonFilter, caller);
}

void UnaryExprPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer& owner) const
{
    out = m_failureText.Get(
        [&](LocString& text)
        {
            text.Clear();
            // An unknown operation gives an empty text, because there is no negation to describe.
            if (m_operation != kNot)
            {
                return;
            }
            LocString children;
            BuildPrerequisiteListText(m_children, owner, children);
            Localizer::FormatText(text, kNotTextID, children);
        });
}
