#include "game/gamemod/simulation/states/modsquadstate.h"

#include "engine/corvane/squad/squadcontroller.h"

ModSquadState::ModSquadState(SquadController& controller, int32_t stateID, const char* name)
    : BaseState(stateID, name), m_squadController(controller)
{
}

Squad& ModSquadState::GetSquad() const
{
    return m_squadController.GetSquad();
}

bool ModSquadState::AcceptsCommand(const WorldCommand&) const
{
    return false;
}
