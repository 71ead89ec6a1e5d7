#pragma once

// The running script call: every update calls the parameter function again with the owner
// and the target, and the state ends the first time it answers false or fails.

#include <cstdint>

#include "game/gamemod/simulation/actions/actionstate.h"

class VeskFunctionCallAction;

class VeskFunctionCallActionState final : public ActionState
{
public:
    VeskFunctionCallActionState(const Target& owner, const Target& target,
                                const VeskFunctionCallAction& action)
        : ActionState(owner, target), m_action(action)
    {
    }

    bool Update() override;
    const char* GetName() const override { return "VeskFunctionCallActionState"; }
    int32_t GetEffectState() const override { return ES_Taken; }

private:
    const VeskFunctionCallAction& m_action;
};
