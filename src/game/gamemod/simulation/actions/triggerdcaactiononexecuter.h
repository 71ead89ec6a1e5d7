#pragma once

// The on-executer trigger: in its first update it plays the dca action on the executer's
// animator once for each target entity, bound to it as the "target" visual; its stop stops
// them on the executer.

#include "game/gamemod/simulation/actions/triggerdcaaction.h"

class TriggerDcaActionOnExecuter final : public TriggerDcaAction
{
public:
    TriggerDcaActionOnExecuter(const Target& owner, const Target& target,
                               const TriggerDcaActionInfo& info,
                               const ActionExecuteContext& context)
        : TriggerDcaAction(owner, target, info, context, true)
    {
    }

protected:
    void Trigger() override;

private:
    void PlayOn(const Entity& target);
};
