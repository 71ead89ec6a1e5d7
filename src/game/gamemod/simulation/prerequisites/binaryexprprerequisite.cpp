/*
 * Loads two requirement lists and the operation that joins them, then checks them for a record or
 * for a live owner. A check evaluates the left list first and the right one only if the left has
 * not settled the result. The failure text is merged from the texts of both sides; the plain
 * request keeps its first result, while the filtered one builds it each time.
 */
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"

#include <string>

#include "engine/base/stringhelpers.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"

namespace
{
constexpr size_t kMaxOperationLength = 31;
constexpr uint32_t kOrTextID = 38080;
constexpr uint32_t kAndTextID = 38081;
}  // namespace

std::shared_ptr<BinaryExprPrerequisite> BinaryExprPrerequisite::Load(
    AttributesInterface& attributes)
{
    auto requirement = std::make_shared<BinaryExprPrerequisite>();
    std::string operation;
    const bool fits = ReadPrerequisiteName(attributes, "operation", kMaxOperationLength, operation);
    if (fits && ast::StringEqualNoCase(operation.c_str(), "and"))
    {
        requirement->m_operation = kAnd;
    }
    else if (fits && ast::StringEqualNoCase(operation.c_str(), "or"))
    {
        requirement->m_operation = kOr;
    }
    else
    {
        // m_operation stays kUnknown, yet the lists are still loaded. A missing operation ends up
        // here too, since ReadPrerequisiteName then returns true with an empty name.
        prop::Warning(attributes, "Loading error in binary target validation, bad type name %s",
                      operation.c_str());
    }
    LoadPrerequisites(attributes, "requirements_lhs", requirement->m_left);
    LoadPrerequisites(attributes, "requirements_rhs", requirement->m_right);
    return requirement;
}

bool BinaryExprPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord& record,
                                                 int32_t reasonFilter,
                                                 std::vector<LocString>*) const
{
    // The caller's list of texts is not passed on, so a failing part adds nothing to it.
    const bool left = CheckPrerequisiteListForRecord(m_left, record, 0, reasonFilter);
    switch (m_operation)
    {
        case kAnd:
            return left && CheckPrerequisiteListForRecord(m_right, record, 0, reasonFilter);
        case kOr:
            return left || CheckPrerequisiteListForRecord(m_right, record, 0, reasonFilter);
        default:
            return false;
    }
}

bool BinaryExprPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                const PropertyBagGroup* blueprint,
                                                int32_t reasonFilter,
                                                PrerequisiteCaller caller) const
{
    // Evaluated even for an unknown operation, whose result is false whatever the list says.
    const bool left = CheckPrerequisiteListForOwner(m_left, blueprint, owner, reasonFilter, caller);
    switch (m_operation)
    {
        case kAnd:
            return left &&
                   CheckPrerequisiteListForOwner(m_right, blueprint, owner, reasonFilter, caller);
        case kOr:
            return left ||
                   CheckPrerequisiteListForOwner(m_right, blueprint, owner, reasonFilter, caller);
        default:
            return false;
    }
}

void BinaryExprPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer& owner) const
{
    // The owner of the first request shapes the kept text, and later owners get the same one. The
    // build runs under the cache's lock, a non-recursive mutex, so it must not ask this same
    // object for its kept text.
    out = m_failureText.Get([&](LocString& text) { GetFailureTextFiltered(text, owner, nullptr); });
}

void BinaryExprPrerequisite::GetFailureTextFiltered(
    LocString& out, const ConstOwnerPointer& owner,
    const RequirementsTextPredicate* predicate) const
{
    out.Clear();
    if (m_operation != kAnd && m_operation != kOr)
    {
        return;
    }
    LocString left;
    LocString right;
    BuildPrerequisiteListText(FilterPrerequisiteList(m_left, predicate), owner, left);
    BuildPrerequisiteListText(FilterPrerequisiteList(m_right, predicate), owner, right);
    if (left.IsEmpty() || right.IsEmpty())
    {
        // Avoids a joined sentence with a gap in it. When both sides are empty this yields the
        // empty right side.
        out = left.IsEmpty() ? right : left;
        return;
    }
    // Only kAnd and kOr get this far, so anything but kOr means kAnd.
    Localizer::FormatText(out, m_operation == kOr ? kOrTextID : kAndTextID, left, right);
}
