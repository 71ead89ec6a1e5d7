/*
 * Turns a plan step description into the step object that runs it. CreatePlanStep picks the class
 * from the description's kind and hands the work to Make, which counts the step and allocates it.
 * The register and unregister functions install CreatePlanStep as the descriptions' factory and
 * take it out again, so the descriptions can make steps without knowing the classes.
 */
#include "game/gamemod/simulation/plans/planstatefactory.h"

#include "engine/util/recycledblocks.h"
#include "game/gamemod/simulation/plans/planstatedelay.h"
#include "game/gamemod/simulation/plans/planstategoto.h"
#include "game/gamemod/simulation/plans/planstatemaleablemove.h"
#include "game/gamemod/simulation/plans/planstatemelee.h"
#include "game/gamemod/simulation/plans/planstatemoveaway.h"
#include "game/gamemod/simulation/plans/planstatemovelos.h"
#include "game/gamemod/simulation/plans/planstatemovenearcover.h"
#include "game/gamemod/simulation/plans/planstateperformactions.h"
#include "game/gamemod/simulation/plans/planstaterotatesquad.h"
#include "game/gamemod/simulation/plans/planstateshootcount.h"
#include "game/gamemod/simulation/plans/planstatestop.h"
#include "game/gamemod/simulation/plans/planstatesubplan.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"

namespace
{
// Step must have a constructor that takes the description and the processor, as both are passed
// straight on. The count goes up before the allocation.
template <class Step>
std::shared_ptr<SquadPlanState> Make(const std::shared_ptr<const SquadPlanStateInfo>& info,
                                     SquadPlanProcessor& processor)
{
    SquadStatePlan::CountStep();
    // Each phase makes its steps while the squads fight: the step and its count share a recycled
    // block.
    return std::allocate_shared<Step>(RecyclingAllocator<Step>(), info, processor);
}
}  // namespace

std::shared_ptr<SquadPlanState> CreatePlanStep(
    const std::shared_ptr<const SquadPlanStateInfo>& info, SquadPlanProcessor& processor)
{
    // A missing description gives no step, so callers must be ready for a null result.
    if (info == nullptr)
    {
        return nullptr;
    }
    // The kind chosen here must match the description's real type, since steps cast the
    // description to it without a test. There is no default case: a kind without its own case ends
    // at the null return instead of getting a wrong step.
    switch (info->GetKind())
    {
        case PSK_PerformActions:
            return Make<PlanStatePerformActions>(info, processor);
        case PSK_Delay:
            return Make<PlanStateDelay>(info, processor);
        case PSK_Stop:
            return Make<PlanStateStop>(info, processor);
        case PSK_Goto:
            return Make<PlanStateGoto>(info, processor);
        case PSK_MoveLOS:
            return Make<PlanStateMoveLOS>(info, processor);
        case PSK_MoveAway:
            return Make<PlanStateMoveAway>(info, processor);
        case PSK_MoveCover:
            return Make<PlanStateMoveNearCover>(info, processor);
        case PSK_SubPlan:
            return Make<PlanStateSubPlan>(info, processor);
        case PSK_MaleableMove:
            return Make<PlanStateMaleableMove>(info, processor);
        case PSK_Melee:
            return Make<PlanStateMelee>(info, processor);
        case PSK_RotateSquad:
            return Make<PlanStateRotateSquad>(info, processor);
        case PSK_ShootCount:
            return Make<PlanStateShootCount>(info, processor);
        case PSK_Count:
            break;
    }
    return nullptr;
}

void RegisterPlanStepFactory()
{
    SquadPlanStateInfo::SetStateFactory(&CreatePlanStep);
}

void UnregisterPlanStepFactory()
{
    // A null factory takes CreatePlanStep out of use.
    SquadPlanStateInfo::SetStateFactory(nullptr);
}
