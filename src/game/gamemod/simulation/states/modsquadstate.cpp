#include "game/gamemod/simulation/states/modsquadstate.h"

#include "engine/corvane/squad/squadcontroller.h"

ModSquadState::ModSquadState(SquadController& controller, int32_t stateID, const char* name)
    : ModState(controller, stateID, name),
      m_squadController(controller),
      m_squad(controller.GetSquad())
{
}
