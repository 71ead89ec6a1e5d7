/*
 * Stop does the work here: it reads the variable from the target's container and writes it back
 * with the configured step reversed, or does nothing when the target has no container.
 */
#include "game/gamemod/simulation/actions/setsimvaractionstate.h"

#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"

SetSimVarActionState::SetSimVarActionState(const Target& owner, const Target& target,
                                           const SetSimVarActionInfo& info)
    : ActionState(owner, target), m_info(info)
{
}

void SetSimVarActionState::Stop()
{
    SimVarCont* table = GetSimVarContainer(GetTarget());
    if (table == nullptr)
    {
        return;
    }
    const float current = table->GetSimVar(m_info.variable);
    // An increment of 5 took 10 to 15; if others have since made it 18, this writes 13.
    table->GetOrInsert(m_info.variable) = m_info.operation == SetSimVarActionInfo::OP_Increment
                                              ? current - m_info.amount
                                              : current + m_info.amount;
}
