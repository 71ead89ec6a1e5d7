#pragma once

// Runs its list once per member of a group (entities, squads or positions, in group order),
// each run in an environment of its own with "it" the member. The executer and the target are
// the member when they are the key "it" (the target's default), else resolved once. The state
// is not updated inside Execute: its first update comes from the updater that receives it.
//
//   <actions\functional\executors\for_each> {
//       in_group = <types\actions\value_expressions\targets\collect_targets> { ... },
//       actions = { ... },
//   }

#include "game/gamemod/simulation/actions/functional/executoraction.h"

namespace FunctionalActions
{
class ForEach final : public ExecutorAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\executors\\for_each";

    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // Nothing without an environment, for an empty group or a value that is no group.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    ValuePtr group;
    ActionList actions;
};
}  // namespace FunctionalActions
