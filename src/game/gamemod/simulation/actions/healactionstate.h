#pragma once

// One heal per update over the entities the target stands for, collected anew each time. An
// unconscious entity lifted above its revive threshold raises the revive game event once. A
// heal to full health goes on while anything is healable; a boost is applied once.

#include "game/gamemod/simulation/actions/actionstate.h"
#include "game/gamemod/simulation/actions/healaction.h"

class HealActionState final : public ActionState
{
public:
    HealActionState(const Target& owner, const Target& target, const HealSettings& settings,
                    const TargetValidation* validation);

    bool Update() override;
    const char* GetName() const override { return "HealActionState"; }

private:
    HealSettings m_settings;
    const TargetValidation* m_validation;
};
