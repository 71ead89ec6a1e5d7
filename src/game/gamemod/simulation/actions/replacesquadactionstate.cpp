/*
 * Calls Replace on the target squad, if there still is one, and returns false either way, which
 * ends the action.
 */
#include "game/gamemod/simulation/actions/replacesquadactionstate.h"

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/replacesquadaction.h"

bool ReplaceSquadActionState::Update()
{
    if (Squad* squad = GetTarget().GetKind() == Target::TK_Squad ? GetTarget().GetSquad() : nullptr)
    {
        m_info.Replace(*squad);
    }
    return false;
}
