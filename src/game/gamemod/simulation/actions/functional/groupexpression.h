#pragma once

// The union and difference of groups: "lhs" and "rhs" (any kind) are resolved and the kind of
// the result is chosen from the left operand (an entity, squad or positions group, or a target
// of an entity, squad or position), else from the right; with neither the result is Invalid.
// Each operand then contributes the items of that kind it stands for (a squad its members, an
// entity its squad, anything with a position its position), without duplicates, in the order
// of addition. The difference keeps the left items that are not among the right ones.
//
//   <types\actions\value_expressions\targets\union> { lhs = <...> {...}, rhs = <...> {...} }

#include <string>

#include "game/gamemod/simulation/actions/functional/expression.h"

namespace FunctionalActions
{
class GroupSetExpression final : public Expression
{
public:
    explicit GroupSetExpression(bool difference) : m_difference(difference) {}

    bool Load(AttributesInterface& attributes) override;
    ValuePtr Evaluate(const ContextMap& environment) const override;
    void AppendDebugString(std::string& text) const override;

private:
    bool m_difference;
    ValuePtr m_lhs;
    ValuePtr m_rhs;
};
}  // namespace FunctionalActions
