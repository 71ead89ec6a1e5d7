/*
 * Gives the members now in the step one group stop order, then completes them.
 */
#include "game/gamemod/simulation/plans/planstatestop.h"

#include "game/gamemod/simulation/states/entitygrouporders.h"

void PlanStateStop::Update()
{
    if (GetCurrentEntities().empty())
    {
        return;
    }
    OrderEntityGroupStop(GetCurrentEntities());
    CompleteEntities(GetCurrentEntities());
}
