#pragma once

// What the retreat points read of a squad's Retreat state: the target it runs to. The squad
// Retreat state implements it; a squad whose current state is not the Retreat state, or whose
// Retreat state does not (a stand-in), has no retreat target.

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

class RetreatStateRecord
{
public:
    virtual ~RetreatStateRecord() = default;

    virtual const Target& GetRetreatStateTarget() const = 0;

    // The record of the squad's current state when that is the Retreat state, else null.
    static const RetreatStateRecord* Of(const Squad& squad)
    {
        const SquadController* controller = squad.GetController();
        const BaseState* state =
            controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
        if (state == nullptr || state->GetStateID() != kSquadStateRetreat)
        {
            return nullptr;
        }
        return dynamic_cast<const RetreatStateRecord*>(state);
    }
};
