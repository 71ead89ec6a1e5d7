#pragma once

// The running squad replacement: its first update replaces the target squad and ends.

#include "game/gamemod/simulation/actions/actionstate.h"

class ReplaceSquadAction;

class ReplaceSquadActionState final : public ActionState
{
public:
    ReplaceSquadActionState(const Target& owner, const Target& target,
                            const ReplaceSquadAction& info)
        : ActionState(owner, target), m_info(info)
    {
    }

    bool Update() override;
    const char* GetName() const override { return "ReplaceSquadActionState"; }

private:
    const ReplaceSquadAction& m_info;
};
