/*
 * Decides which state of a controller takes a command, which state it idles in and which command a
 * target suggests by default. The id tables hold the game's choices, and StatePriorities does the
 * searching over them. Default commands come from the states first and from the extensions after
 * that. The object holds no data of its own.
 */
#include "game/gamemod/simulation/states/modcommandprioritizer.h"

#include <array>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/modstate.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statepriorities.h"

namespace
{
constexpr std::array<int32_t, 3> kIdleStates = {ESID_RepairEngineer, ESID_Unconscious, ESID_Idle};

// The size is written out: a surplus id does not compile, but removing one without lowering the
// size leaves a trailing 0 that is searched like an id.
constexpr std::array<int32_t, 12> kCommandStates = {
    ESID_Evacuate,   ESID_Move, ESID_Capture,     ESID_Ability, ESID_Construction, ESID_Garrison,
    ESID_HoldUnload, ESID_Dead, ESID_Unconscious, ESID_Melee,   ESID_Jump,         ESID_Knockback};

// Order matters here, because GetDefaultCommand stops at the first extension that offers a
// command.
constexpr std::array<int32_t, 3> kDefaultCommandExtensions = {EXTID_Combat, EXTID_Hold,
                                                              EXTID_ProductionQueue};

constexpr std::array<uint32_t, 8> kDefaultCommandPreference = {
    CMD_Evacuate, CMD_BuildStructure, CMD_Load, CMD_Capture,
    CMD_Attack,   CMD_Ability,        CMD_Move, CMD_RallyPoint};

// Null for a controller that does not belong to an entity, which GetIdleState passes on as it is.
const PropertyBagGroup* BlueprintOf(const ControllerBase& controller)
{
    const auto* entityController = dynamic_cast<const EntityController*>(&controller);
    return entityController != nullptr ? entityController->GetEntity().GetBlueprint() : nullptr;
}
}  // namespace

ModCommandPrioritizer& ModCommandPrioritizer::Instance()
{
    // Built on the first call and then shared by all callers.
    static ModCommandPrioritizer s_prioritizer;
    return s_prioritizer;
}

BaseState* ModCommandPrioritizer::GetIdleState(ControllerBase& controller) const
{
    return StatePriorities::FindIdleState(controller, kIdleStates, BlueprintOf(controller));
}

BaseState* ModCommandPrioritizer::GetCommandState(ControllerBase& controller,
                                                  const WorldCommand& command) const
{
    return StatePriorities::FindAcceptingState(controller, kCommandStates, &command);
}

uint32_t ModCommandPrioritizer::GetDefaultCommand(const ControllerBase& controller,
                                                  const Entity* target,
                                                  const Math::Vector3f& position) const
{
    const uint32_t fromStates =
        StatePriorities::FindDefaultCommand(controller, kCommandStates, target, position);
    // An id of 0 means no suggestion. If the states give 0, combat is asked before hold, and hold
    // before the production queue; when they all give 0, so does this method.
    if (fromStates != 0)
    {
        return fromStates;
    }
    for (int32_t id : kDefaultCommandExtensions)
    {
        const Extension* extension = controller.QI(id);
        const uint32_t command =
            extension != nullptr ? extension->DefaultCommand(target, position) : 0;
        if (command != 0)
        {
            return command;
        }
    }
    return 0;
}

uint32_t ModCommandPrioritizer::PickDefaultCommand(std::span<const uint32_t> candidates) const
{
    return StatePriorities::PickPreferred(kDefaultCommandPreference, candidates);
}

bool ModCommandPrioritizer::CanTakeNewState(const ControllerBase& controller) const
{
    const BaseState* running = controller.GetStateProcessor().GetCurrentState();
    // A controller without a running state can take one. Death is the sole state that bars a new
    // one here.
    return running == nullptr || running->GetStateID() != ESID_Dead;
}

BaseState* ModCommandPrioritizer::SelectState(ControllerBase& controller,
                                              const WorldCommand& command)
{
    // Uses the same search as GetCommandState, so a query beforehand and the actual selection
    // follow the same table.
    return GetCommandState(controller, command);
}

CommandPrioritizer::CommandRoute ModCommandPrioritizer::RouteCommand(
    const WorldCommand& command) const
{
    const uint32_t id = command.GetCommandID();
    // Stop is tested before the range, so it keeps its own route whatever its number is.
    if (id == CMD_Stop)
    {
        return CR_Stop;
    }
    // The split rests on how the ids are numbered: PCMD_First itself already stays away from the
    // states, and the id just below it goes to them. A new command therefore has to be numbered on
    // the proper side.
    return id >= PCMD_First ? CR_NotForStates : CR_States;
}
