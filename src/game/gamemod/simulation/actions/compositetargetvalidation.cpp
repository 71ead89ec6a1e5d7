/*
 * Combines target checks into and, or and not expressions that are evaluated recursively. Load
 * turns the operation word into an enum value and reads the nested checks through
 * LoadTargetValidation, passing the depth on increased by one. Check then judges one owner and
 * target, while IsRestrictedTo tells whether the expression as a whole is confined by a filter. An
 * expression with an invalid operation or without children answers false to both.
 */
#include "game/gamemod/simulation/actions/compositetargetvalidation.h"

#include <utility>

#include <algorithm>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"

namespace
{
constexpr size_t kMaxOperationLength = 31;
}  // namespace

BinaryTargetValidation::BinaryTargetValidation() : TargetValidation(TV_BinaryExpr) {}

BinaryTargetValidation::BinaryTargetValidation(
    std::vector<std::unique_ptr<TargetValidation>> children)
    : TargetValidation(TV_BinaryExpr), m_operation(BO_And), m_children(std::move(children))
{
    // Null children are dropped here, as Load also does, so the loops can call each child without
    // testing it.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), nullptr), m_children.end());
}

bool BinaryTargetValidation::Check(const ConstOwnerPointer& owner, const ConstTarget& target) const
{
    const auto passes = [&](const std::unique_ptr<TargetValidation>& child)
    { return child->Check(owner, target); };
    switch (m_operation)
    {
        case BO_And:
            // all_of is true for an empty list, so the emptiness test is what makes an "and"
            // without children fail; any_of already answers false for one.
            return !m_children.empty() && std::all_of(m_children.begin(), m_children.end(), passes);
        case BO_Or:
            return std::any_of(m_children.begin(), m_children.end(), passes);
        default:
            return false;
    }
}

bool BinaryTargetValidation::IsRestrictedTo(const FilterFunctor& filter) const
{
    const auto restricted = [&](const std::unique_ptr<TargetValidation>& child)
    { return child->IsRestrictedTo(filter); };
    switch (m_operation)
    {
        case BO_And:
            // One restricted child confines an "and", since a target has to pass that child too.
            // In an "or" a single unrestricted child would admit other targets, so all of them
            // must be restricted.
            return std::any_of(m_children.begin(), m_children.end(), restricted);
        case BO_Or:
            return !m_children.empty() &&
                   std::all_of(m_children.begin(), m_children.end(), restricted);
        default:
            return false;
    }
}

void BinaryTargetValidation::Load(AttributesInterface& attributes, uint32_t depth)
{
    std::string operation;
    const bool fits = ReadBoundedName(attributes, "operation", "", kMaxOperationLength, operation);
    // A name that was too long gets dots appended, so it cannot match an operation and the warning
    // shows that it was cut.
    m_operation = fits ? FindBinaryOperation(&attributes, operation)
                       : FindBinaryOperation(&attributes, operation + "...");
    attributes.EnterTable("targets");
    const size_t count = attributes.GetChildCount();
    if (count > kMaxChildren)
    {
        prop::Warning(attributes,
                      "Binary target validation lists %zu targets, reading the first %zu", count,
                      kMaxChildren);
    }
    const size_t read = std::min(count, kMaxChildren);
    // The present size is added because Load appends to the children and does not clear them.
    m_children.reserve(m_children.size() + read);
    for (size_t i = 0; i < read; ++i)
    {
        attributes.EnterChild(i);
        // A target that does not load is skipped and the others still count: an "and" of three
        // with one failure checks the remaining two.
        if (std::unique_ptr<TargetValidation> child = LoadTargetValidation(attributes, depth + 1))
        {
            m_children.push_back(std::move(child));
        }
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

UnaryTargetValidation::UnaryTargetValidation() : TargetValidation(TV_UnaryExpr) {}

UnaryTargetValidation::UnaryTargetValidation(Operation operation,
                                             std::unique_ptr<TargetValidation> child)
    : TargetValidation(TV_UnaryExpr), m_operation(operation), m_child(std::move(child))
{
}

bool UnaryTargetValidation::Check(const ConstOwnerPointer& owner, const ConstTarget& target) const
{
    // Without a child or a valid operation the answer is false, not the opposite of a missing
    // result, so a failed load does not accept every target.
    return m_operation == UO_Not && m_child != nullptr && !m_child->Check(owner, target);
}

bool UnaryTargetValidation::IsRestrictedTo(const FilterFunctor&) const
{
    // A restricted child says nothing about the targets outside it, which are the ones a "not"
    // accepts, so no restriction is claimed.
    return false;
}

void UnaryTargetValidation::Load(AttributesInterface& attributes, uint32_t depth)
{
    std::string operation;
    const bool fits = ReadBoundedName(attributes, "operation", "", kMaxOperationLength, operation);
    m_operation = fits ? FindUnaryOperation(operation, &attributes)
                       : FindUnaryOperation(operation + "...", &attributes);
    attributes.EnterTable("target");
    m_child = LoadTargetValidation(attributes, depth + 1);
    attributes.LeaveTable();
}

int32_t FindBinaryOperation(const AttributesInterface* attributes, std::string_view name)
{
    if (base::EqualsNoCase(name, "and"))
    {
        return BinaryTargetValidation::BO_And;
    }
    if (base::EqualsNoCase(name, "or"))
    {
        return BinaryTargetValidation::BO_Or;
    }
    if (attributes != nullptr)
    {
        // A string_view need not end in a null character, which %s relies on, so the name is
        // copied first.
        const std::string text(name);
        prop::Warning(*attributes, "Loading error in binary target validation, bad type name %s",
                      text.c_str());
    }
    return BinaryTargetValidation::BO_Invalid;
}

int32_t FindUnaryOperation(std::string_view name, const AttributesInterface* attributes)
{
    if (base::EqualsNoCase(name, "not"))
    {
        return UnaryTargetValidation::UO_Not;
    }
    // An empty name, the default for a missing key, gets here too; null attributes make the lookup
    // silent.
    if (attributes != nullptr)
    {
        const std::string text(name);
        prop::Warning(*attributes, "Loading error in unary target validation, bad type name %s",
                      text.c_str());
    }
    return UnaryTargetValidation::UO_Invalid;
}
