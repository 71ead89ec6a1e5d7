#pragma once

// Runs its list at a fixed frequency, a number of times or, with 0 repeats, for as long as its
// owner exists.
//
//   <actions\ability\repeat_action> { frequency = 2, number_of_repeats = 3, validate = true,
//                                     sub_actions = { <actions\ability\...> {...}, ... } },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class RepeatActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\repeat_action";

    // "frequency" (seconds, default 1), "number_of_repeats" (default 0: no limit), the list
    // "sub_actions" and "validate" (default true).
    bool Load(AttributesInterface& attributes) override;
    // A frequency of 0 ticks is reported ("Frequency cannot be 0.") and refused.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    // Without validation any owner and target pass.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // A RepeatAction; none when the target check fails, and none for a frequency of 0 ticks
    // (a description that missed its validation).
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    // A repeat built in code (damage over time): the repeats, a frequency of one tick,
    // validation on, and the descriptions appended to the sub actions.
    void Configure(int32_t repeats, const ActionList& descriptions);

    int32_t numberOfRepeats = 0;
    bool validate = true;
    int32_t frequencyTicks = 10;
    ActionList subActions;
};
