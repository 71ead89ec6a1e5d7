#pragma once

// Runs its "then" list when the condition holds at execution (by the language's bool rule: a
// zero number holds), else its "else" list; otherwise as call-with-target. Without an
// environment the condition is false.
//
//   <actions\functional\executors\if_then_else> {
//       condition = <types\actions\value_expressions\comparison\lt> { ... },
//       ["then"] = { ... }, ["else"] = { ... },
//   }

#include "game/gamemod/simulation/actions/functional/executoraction.h"

namespace FunctionalActions
{
class IfThenElse final : public ExecutorAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\executors\\if_then_else";

    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    ValuePtr condition;
    ActionList thenActions;
    ActionList elseActions;
};
}  // namespace FunctionalActions
