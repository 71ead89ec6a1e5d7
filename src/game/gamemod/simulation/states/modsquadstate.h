#pragma once

// The base of the game's squad states over the core's BaseState: it holds the squad's
// controller and tells the squad command prioritiser which commands start the state.

#include <cstdint>

#include "engine/corvane/state/basestate.h"

class Squad;
class SquadController;

class ModSquadState : public BaseState
{
public:
    ModSquadState(SquadController& controller, int32_t stateID, const char* name);

    SquadController& GetSquadController() const { return m_squadController; }
    Squad& GetSquad() const;

    // True when the command starts this state; none by default.
    virtual bool AcceptsCommand(const WorldCommand& command) const;

private:
    SquadController& m_squadController;
};
