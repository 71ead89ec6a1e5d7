/*
 * Keeps a map from command code to state ID and turns a command into a controller's state by
 * looking up its code.
 */
#include "game/gamemod/mod/modcommandprioritizer.h"

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/worldcommand.h"

ModCommandPrioritizer& ModCommandPrioritizer::Instance()
{
    static ModCommandPrioritizer s_prioritizer;
    return s_prioritizer;
}

void ModCommandPrioritizer::SetStateForCommand(uint32_t commandCode, int32_t stateID)
{
    m_states[commandCode] = stateID;
}

void ModCommandPrioritizer::RemoveCommand(uint32_t commandCode)
{
    m_states.erase(commandCode);
}

int32_t ModCommandPrioritizer::GetStateForCommand(uint32_t commandCode) const
{
    const auto found = m_states.find(commandCode);
    return found != m_states.end() ? found->second : -1;
}

BaseState* ModCommandPrioritizer::SelectState(ControllerBase& controller,
                                              const WorldCommand& command)
{
    const int32_t stateID = GetStateForCommand(command.GetCommandID());
    // A negative ID means no state, whether the code is absent or was entered with such an ID, so
    // QIState sees only IDs from 0 up.
    return stateID >= 0 ? controller.QIState(stateID) : nullptr;
}
