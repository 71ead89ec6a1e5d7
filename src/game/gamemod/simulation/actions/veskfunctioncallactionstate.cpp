/*
 * Keeps a script call running for as long as its function answers true.
 */
#include "game/gamemod/simulation/actions/veskfunctioncallactionstate.h"

#include "game/gamemod/simulation/actions/veskfunctioncallaction.h"

bool VeskFunctionCallActionState::Update()
{
    return m_action.CallParameterFunction(GetOwner(), GetTarget());
}
