/*
 * Asks the processor for the described next phase on each update that finds a member present.
 */
#include "game/gamemod/simulation/plans/planstategoto.h"

#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"

void PlanStateGoto::Update()
{
    if (!GetCurrentEntities().empty())
    {
        GetProcessor().RequestNextPhase(InfoAs<PlanStateGotoInfo>().nextPhase);
    }
}
