#pragma once

// Runs its list once after a delay, optionally showing the wait as a progress bar on the owner
// entity.
//
//   <actions\ability\delay> { delay = 2.5, display_progress_bar = true,
//                             delayed_actions = { <actions\ability\...> {...}, ... } },

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class DelayActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\delay";

    // "delay" (seconds, 0.01 to 1000, default 1), "display_progress_bar" (default false) and
    // the list "delayed_actions".
    bool Load(AttributesInterface& attributes) override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    // A DelayAction; none when the target check fails.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;

    int32_t delayTicks = 10;
    ActionList delayedActions;
    bool displayProgressBar = false;
};
