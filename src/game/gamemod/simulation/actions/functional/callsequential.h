#pragma once

// Runs its entries one after the other, each after its own delay and for its own duration, in
// the caller's environment.
//
//   <actions\functional\executors\call_sequential> {
//       sequential_actions = {
//           { delay = <...> {...}, duration = <...> {...}, actions = { ... } }, ...
//       },
//   }

#include <vector>

#include "game/gamemod/simulation/actions/functional/executoraction.h"

namespace FunctionalActions
{
class CallSequential final : public ExecutorAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\executors\\call_sequential";

    struct SequentialEntry
    {
        ActionList actions;
        ValuePtr delay;
        ValuePtr duration;
    };

    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    std::vector<SequentialEntry> sequence;
};
}  // namespace FunctionalActions
