#pragma once

// Decides which of an entity's states carries out a command: the idle state, the state that
// takes a command its running state did not take, and the default command for a target. Each
// question walks a fixed table of entity state ids, highest priority first, and skips the
// states the controller lacks. One process-wide object, created on first use; every entity
// controller uses it.
//
// Routing: CMD_Stop is offered to the running state and, declined, stops the entity (the
// state processor drops its queued commands, leaves the running state and starts the idle
// state); player commands never reach a state.

#include <cstdint>
#include <span>

#include "engine/corvane/state/commandprioritizer.h"
#include "engine/math/vector.h"

class EntityController;
class Entity;

class ModCommandPrioritizer : public CommandPrioritizer
{
public:
    static ModCommandPrioritizer& Instance();

    // StateRepairEngineer, StateUnconscious, StateIdle: the first that accepts a null command.
    // Fatal when the entity has some of them and none accepts (StatePriorities::FindIdleState).
    BaseState* GetIdleState(ControllerBase& controller) const;
    // The first state of the command table that accepts the command; null none.
    BaseState* GetCommandState(ControllerBase& controller, const WorldCommand& command) const;
    // The command states' DefaultCommand, then that of the combat, hold and production queue
    // extensions; the first non-zero answer, 0 none.
    uint32_t GetDefaultCommand(const ControllerBase& controller, const Entity* target,
                               const Math::Vector3f& position) const;
    // The preferred command among the candidates (one per selected entity); 0 none.
    uint32_t PickDefaultCommand(std::span<const uint32_t> candidates) const;
    // False only while the entity's running state is StateDead.
    bool CanTakeNewState(const ControllerBase& controller) const override;
    bool PassesFilter(const ControllerBase& /*controller*/) const { return true; }

    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override;
    CommandRoute RouteCommand(const WorldCommand& command) const override;
};
