/*
 * Sends one group stop to the squad's member IDs when its single internal state is entered, then
 * ends on the update that follows.
 */
#include "game/gamemod/simulation/states/squadstatestop.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

SquadStateStop::SquadStateStop(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateStop")
{
    AddInternalState(
        STATE_DEFAULT, 0, IK_Plain, [this](const Event& event) { return OnDefault(event); },
        "STATE_DEFAULT");
}

std::unique_ptr<BaseState> SquadStateStop::Create(SquadController& controller)
{
    return std::make_unique<SquadStateStop>(controller);
}

bool SquadStateStop::AcceptsCommand(const WorldCommand* command) const
{
    return command != nullptr && command->GetCommandID() == SCMD_Stop;
}

// Returning true uses the command up, so a second stop does not start the state again while the
// first is still running.
bool SquadStateStop::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    return command.GetCommandID() == SCMD_Stop;
}

int32_t SquadStateStop::Begin(const WorldCommand* /*command*/)
{
    return STATE_DEFAULT;
}

int32_t SquadStateStop::OnDefault(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            OrderEntityGroupStop(GetSquad().GetMemberIDs());
            return NO_TRANSITION;
        // Ending here and not on SEV_Enter keeps the state active until the next update, which is
        // the time in which HandleCommand can absorb a repeated stop.
        case SEV_Update:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}
