/*
 * Binds a squad state to its controller and squad, and passes debug drawing on to a nested plan or
 * move state.
 */
#include "game/gamemod/simulation/states/modsquadstate.h"

#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/states/stateids.h"

ModSquadState::ModSquadState(SquadController& controller, int32_t stateID, const char* name)
    : ModState(controller, stateID, name),
      m_squadController(controller),
      m_squad(controller.GetSquad())
{
}

void ModSquadState::DebugRenderNestedPlanOrMove() const
{
    const BaseState* nested = GetActiveSubstate();
    // Looks one level down only; anything nested deeper is left to the nested state's own
    // DebugRender.
    if (nested != nullptr &&
        (nested->GetStateID() == SSID_Plan || nested->GetStateID() == SSID_Move))
    {
        nested->DebugRender();
    }
}
