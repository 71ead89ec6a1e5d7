#pragma once

// The running taunt: each update keeps the target squad fighting the owner. A squad already
// in its combat or melee state against the owner is left alone; otherwise it gets a squad
// attack order on the owner. It ends when the target has no squad or the owner is neither an
// entity nor a squad. A squad without a current state is an idle squad here (squads rest
// without one), so it is ordered to attack too rather than ending the taunt unheard. Stop
// clears the squad's exclusive target.

#include "game/gamemod/simulation/actions/actionstate.h"

class Squad;

class TauntActionState final : public ActionState
{
public:
    using ActionState::ActionState;

    bool Update() override;
    void Stop() override;
    const char* GetName() const override { return "TauntAction"; }

    // The squad of the target: the squad itself or an entity's squad.
    static Squad* TargetSquad(const Target& target);
};
