#pragma once

// The undo of an increment or decrement of a simulation variable: stopping it takes the amount
// back from the value the variable has then, so changes made by others meanwhile are kept.

#include "game/gamemod/simulation/actions/actionstate.h"

class SetSimVarActionInfo;

class SetSimVarActionState final : public ActionState
{
public:
    SetSimVarActionState(const Target& owner, const Target& target,
                         const SetSimVarActionInfo& info);

    void Stop() override;
    // Lives until its updater stops it.
    bool Update() override { return true; }
    const char* GetName() const override { return "SetSimVarActionState"; }

private:
    const SetSimVarActionInfo& m_info;
};
