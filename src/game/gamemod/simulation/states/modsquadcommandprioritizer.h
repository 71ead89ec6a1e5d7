#pragma once

// Decides which of a squad's states carries out a command: the idle state, the state that
// takes a command its running state did not take, and the default command for a target. Each
// question walks a fixed table of squad state ids, highest priority first (the weapon
// transition is asked first, the move last), and skips the states the controller lacks. One
// process-wide object, created on first use; every squad controller uses it.
//
// Routing: SCMD_FlushQueue only drops the squad's queued commands; player commands never reach
// a state.

#include <cstdint>
#include <span>

#include "engine/corvane/state/commandprioritizer.h"
#include "engine/math/vector.h"

class Entity;

class ModSquadCommandPrioritizer : public CommandPrioritizer
{
public:
    static ModSquadCommandPrioritizer& Instance();

    // SquadStateHunkerDown, SquadStateIdle: the first that accepts a null command. Fatal when the
    // squad has some of them and none accepts (StatePriorities::FindIdleState).
    BaseState* GetIdleState(ControllerBase& controller) const;
    // The first state of the command table that accepts the command; null none.
    BaseState* GetCommandState(ControllerBase& controller, const WorldCommand& command) const;
    // The command states' DefaultCommand: the first non-zero answer, 0 none.
    uint32_t GetDefaultCommand(const ControllerBase& controller, const Entity* target,
                               const Math::Vector3f& position) const;
    // The preferred command among the candidates (one per selected squad); 0 none.
    uint32_t PickDefaultCommand(std::span<const uint32_t> candidates) const;
    // A squad takes a state of the processor's own accord only while none runs.
    bool CanTakeNewState(const ControllerBase& controller) const override;
    bool PassesFilter(const ControllerBase& /*controller*/) const { return true; }

    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override;
    CommandRoute RouteCommand(const WorldCommand& command) const override;
};
