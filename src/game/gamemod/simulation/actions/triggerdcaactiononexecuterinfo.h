#pragma once

// The trigger description that plays on the executer's own animator, once for each target
// entity (each member of a target squad), with that entity bound to the executer's animator as
// its "target" visual.

#include <memory>

#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"

class TriggerDcaActionOnExecuterInfo final : public TriggerDcaActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\trigger_dca_action_on_executer";

    // An entity owner and an entity or squad target that is not the owner itself.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;
};
