#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"

#include <array>
#include <cstdint>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
// Squad state ids, highest priority first.
constexpr std::array<int32_t, 1> kPriorityTable = {SquadStateMove::kStateID};
}  // namespace

ModSquadCommandPrioritizer& ModSquadCommandPrioritizer::Instance()
{
    static ModSquadCommandPrioritizer s_instance;
    return s_instance;
}

BaseState* ModSquadCommandPrioritizer::SelectState(ControllerBase& controller,
                                                   const WorldCommand& command)
{
    for (int32_t id : kPriorityTable)
    {
        auto* state = dynamic_cast<ModSquadState*>(controller.QIState(id));
        if (state != nullptr && state->AcceptsCommand(&command))
        {
            return state;
        }
    }
    return nullptr;
}

CommandPrioritizer::CommandRoute ModSquadCommandPrioritizer::RouteCommand(
    const WorldCommand& command) const
{
    if (command.GetCommandID() == SCMD_FlushQueue)
    {
        return CR_FlushQueue;
    }
    return command.GetCommandID() >= PCMD_First ? CR_NotForStates : CR_States;
}

bool ModSquadCommandPrioritizer::CanTakeNewState(const ControllerBase& controller) const
{
    return controller.GetStateProcessor().GetCurrentState() == nullptr;
}

BaseState* ModSquadCommandPrioritizer::GetIdleState(ControllerBase& controller) const
{
    return controller.QIState(kIdleStateID);
}
