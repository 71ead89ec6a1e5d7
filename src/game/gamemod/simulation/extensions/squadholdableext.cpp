#include "game/gamemod/simulation/extensions/squadholdableext.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/extensionids.h"

SquadHoldableExt::SquadHoldableExt(SquadController& controller)
    : SquadExtension(controller, EXTF_None)
{
}

int32_t SquadHoldableExt::GetExtensionID() const
{
    return SEXTID_Holdable;
}

void SquadHoldableExt::SetHold(uint32_t holdEntityID, int32_t state)
{
    m_holdEntityID = holdEntityID;
    m_state = state;
}

const SquadHoldableExt* GetSquadHoldableExt(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr
               ? dynamic_cast<const SquadHoldableExt*>(controller->QI(SEXTID_Holdable))
               : nullptr;
}
