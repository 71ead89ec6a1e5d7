/*
 * Answers questions about a squad's states by handing constant tables of ids to the shared
 * StatePriorities searches, so priority lives in table order and not in branches. RouteCommand
 * says whether a command may reach the states at all, and GetCommandState finds the state for one
 * that may; SelectState is that same search behind the core's interface. The class adds no data of
 * its own, so one object can answer for many controllers.
 */
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"

#include <array>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/modstate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statepriorities.h"

namespace
{
constexpr std::array<int32_t, 2> kIdleStates = {SSID_HunkerDown, SSID_Idle};

// The order serves two searches, the state that accepts a command and the default command to
// propose, so moving an entry changes both. If the ability state (index 6) and the move state
// (index 17) both accept a command, the ability state gets it. Keep the size equal to the number
// of entries: a missing one would leave a trailing zero to be read as a state id.
constexpr std::array<int32_t, 18> kCommandStates = {SSID_WeaponTransition,
                                                    SSID_Load,
                                                    SSID_HoldUnload,
                                                    SSID_Unload,
                                                    SSID_Capture,
                                                    SSID_Construction,
                                                    SSID_Ability,
                                                    SSID_Stop,
                                                    SSID_Retreat,
                                                    SSID_Combat,
                                                    SSID_AttackMove,
                                                    SSID_Patrol,
                                                    SSID_Melee,
                                                    SSID_Jump,
                                                    SSID_Pickup,
                                                    SSID_Plan,
                                                    SSID_Worship,
                                                    SSID_Move};

// Ranks command ids, not states, and does not mirror the table above: here capture comes before
// load, there load comes before capture.
constexpr std::array<uint32_t, 9> kDefaultCommandPreference = {
    SCMD_Capture,    SCMD_BuildStructure, SCMD_Load,   SCMD_Ability, SCMD_Attack,
    SCMD_AttackMove, SCMD_Melee,          SCMD_Pickup, SCMD_Move};

const PropertyBagGroup* BlueprintOf(const ControllerBase& controller)
{
    // A controller of another kind gives a null blueprint, which GetIdleState still passes on to
    // the search.
    const auto* squadController = dynamic_cast<const SquadController*>(&controller);
    return squadController != nullptr ? squadController->GetSquad().GetBlueprint() : nullptr;
}
}  // namespace

ModSquadCommandPrioritizer& ModSquadCommandPrioritizer::Instance()
{
    static ModSquadCommandPrioritizer s_instance;
    return s_instance;
}

BaseState* ModSquadCommandPrioritizer::GetIdleState(ControllerBase& controller) const
{
    return StatePriorities::FindIdleState(controller, kIdleStates, BlueprintOf(controller));
}

BaseState* ModSquadCommandPrioritizer::GetCommandState(ControllerBase& controller,
                                                       const WorldCommand& command) const
{
    return StatePriorities::FindAcceptingState(controller, kCommandStates, &command);
}

uint32_t ModSquadCommandPrioritizer::GetDefaultCommand(const ControllerBase& controller,
                                                       const Entity* target,
                                                       const Math::Vector3f& position) const
{
    return StatePriorities::FindDefaultCommand(controller, kCommandStates, target, position);
}

uint32_t ModSquadCommandPrioritizer::PickDefaultCommand(std::span<const uint32_t> candidates) const
{
    return StatePriorities::PickPreferred(kDefaultCommandPreference, candidates);
}

bool ModSquadCommandPrioritizer::CanTakeNewState(const ControllerBase& controller) const
{
    // A running idle state counts as a current state too, so it also makes the answer false.
    return controller.GetStateProcessor().GetCurrentState() == nullptr;
}

BaseState* ModSquadCommandPrioritizer::SelectState(ControllerBase& controller,
                                                   const WorldCommand& command)
{
    return GetCommandState(controller, command);
}

CommandPrioritizer::CommandRoute ModSquadCommandPrioritizer::RouteCommand(
    const WorldCommand& command) const
{
    // Tested before the range check, so its route does not depend on where its id lies relative to
    // PCMD_First.
    if (command.GetCommandID() == SCMD_FlushQueue)
    {
        return CR_FlushQueue;
    }
    // The range has no upper bound: an id added anywhere above PCMD_First is kept from the states
    // as well.
    return command.GetCommandID() >= PCMD_First ? CR_NotForStates : CR_States;
}
