/*
 * Resets the crush boxes of the entities the target has when stopped.
 */
#include "game/gamemod/simulation/actions/modifycrushobbactionstate.h"

#include "game/gamemod/simulation/actions/crushboxoffset.h"

void ModifyCrushOBBActionState::Stop()
{
    CrushBoxOffset::Reset(CrushBoxOffset::WithCrush(GetTarget()));
}
