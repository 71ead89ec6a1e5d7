#pragma once

// Runs its list against an executer and a target of the environment, after a delay and for a
// duration, in the caller's environment.
//
//   <actions\functional\executors\call_actions_with_target> {
//       executer = <types\actions\key> { name = "_executer" },
//       target = <types\actions\key> { name = "_target" },
//       delay = <types\actions\value_constants\float> { constant = 2 },
//       actions = { ... },
//   }

#include "game/gamemod/simulation/actions/functional/executoraction.h"

namespace FunctionalActions
{
class CallAction final : public ExecutorAction
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\executors\\call_actions_with_target";

    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    ActionList actions;
};
}  // namespace FunctionalActions
