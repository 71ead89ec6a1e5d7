#pragma once

// The base of the game's squad states: the squad's controller and the squad, both read at
// construction and never owned.

#include <cstdint>

#include "game/gamemod/simulation/states/modstate.h"

class Squad;
class SquadController;

class ModSquadState : public ModState
{
public:
    ModSquadState(SquadController& controller, int32_t stateID, const char* name);

    SquadController& GetSquadController() const { return m_squadController; }
    Squad& GetSquad() const { return m_squad; }

protected:
    // The developer drawing of the nested state running now, when it is the squad plan state or
    // the squad move state; nothing otherwise.
    void DebugRenderNestedPlanOrMove() const;

private:
    SquadController& m_squadController;
    Squad& m_squad;
};
