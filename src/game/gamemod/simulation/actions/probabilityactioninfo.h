#pragma once

// Runs its sub-actions with a chance drawn from the synchronised random stream.
//
//   <actions\ability\probability_action> { probability = 25, sub_actions = { ... } },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ProbabilityActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\probability_action";

    // "probability" in percent (default 1, not limited) and the list "sub_actions".
    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    // Draws once ('PBAR') and runs the sub-actions when the probability is at least the draw;
    // their running actions go to the world's updater, so none is returned.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float probability = 0.01f;
    ActionList subActions;
};
