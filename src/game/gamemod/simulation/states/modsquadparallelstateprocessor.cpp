/*
 * Supplies the fixed sub-states around a squad state's chain and reads back which members the core
 * gave to each. Members are claimed through HasWorkFor in offer order, so the out-of-control test
 * takes precedence over the chain and the finished state picks up the rest. The assignment lists
 * belong to the core and are reached by index; only the first index is constant, as the later ones
 * shift with the chain's length.
 */
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/basestate.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"

OutOfOurControlState::OutOfOurControlState() : SquadParallelState(PSID_OutOfOurControl) {}

bool OutOfOurControlState::HasWorkFor(const Entity& member) const
{
    // Health is tested as well as the state id below, so an unconscious member is claimed even
    // while another state is still running.
    if (!member.IsAliveAndSpawned() || IsEntityUnconscious(&member))
    {
        return true;
    }
    const EntityController* controller = member.GetController();
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    if (state == nullptr)
    {
        // A living member with no controller or no running state has nothing that blocks orders,
        // so it is left to the later sub-states.
        return false;
    }
    switch (state->GetStateID())
    {
        case ESID_Evacuate:
        case ESID_Knockback:
        case ESID_OutOfControl:
        case ESID_Unconscious:
            return true;
        case ESID_Move:
            // Two levels are involved: the processor's current state is the move state, and this
            // is the internal step within it. A member moving normally stays available to the
            // squad.
            return state->GetCurrentState() == StateMove::STATE_HALT;
        default:
            return false;
    }
}

WaitForFinishState::WaitForFinishState() : SquadParallelState(PSID_WaitForFinish) {}

FinishedState::FinishedState() : SquadParallelState(PSID_Finished) {}

bool FinishedState::HasWorkFor(const Entity& /*member*/) const
{
    // Claiming unconditionally works only in last place; offered earlier, it would leave nobody
    // for the sub-states behind it.
    return true;
}

ModSquadParallelStateProcessor::ModSquadParallelStateProcessor(bool first, bool second,
                                                               SquadController& controller)
    // The sub-states are members: the core only keeps their addresses until they exist.
    : SquadParallelStateProcessor(controller, &m_outOfOurControl, &m_waitForFinish, &m_finished,
                                  second, first)
{
}

const std::vector<Entity*>& ModSquadParallelStateProcessor::GetOutOfOurControlMembers() const
{
    return GetAssigned(kOutOfOurControlIndex);
}

const std::vector<Entity*>& ModSquadParallelStateProcessor::GetFinishedMembers() const
{
    // Finished is offered last. With a chain of two links there are five sub-states, so its index
    // is 4.
    return GetAssigned(GetStateCount() - 1);
}

const std::vector<Entity*>& ModSquadParallelStateProcessor::GetMembersOf(
    const SquadParallelState* state) const
{
    for (size_t i = 0; i < GetStateCount(); ++i)
    {
        if (state != nullptr && GetStateAt(i) == state)
        {
            return GetAssigned(i);
        }
    }
    // A null state, or one that is not in this processor, ends here with the index one past the
    // last sub-state.
    return GetAssigned(GetStateCount());
}

void ModSquadParallelStateProcessor::SaveWithFixed(WorldCommandWriteStream& stream) const
{
    SaveTo(stream);
    m_outOfOurControl.SaveTo(stream);
    m_waitForFinish.SaveTo(stream);
    m_finished.SaveTo(stream);
}

void ModSquadParallelStateProcessor::LoadWithFixed(WorldCommandReadStream& stream)
{
    // The reads must keep the order of SaveWithFixed, since each record starts where the one
    // before it ended.
    LoadFrom(stream);
    m_outOfOurControl.LoadFrom(stream);
    m_waitForFinish.LoadFrom(stream);
    m_finished.LoadFrom(stream);
}
