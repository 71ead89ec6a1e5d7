#pragma once

// The game's entity command prioritiser: which state of an entity controller takes a command
// that its running state did not take. The owner of each state enters the command codes that
// start it; a command whose code has no entry, or whose state the controller lacks, starts no
// state. One process-wide object, created on first use; every game world installs it on its
// entity state processors. Filled on the main thread before a match, read in the steps.

#include <cstdint>
#include <map>

#include "engine/corvane/state/commandprioritizer.h"

class ModCommandPrioritizer : public CommandPrioritizer
{
public:
    static ModCommandPrioritizer& Instance();

    // The state id that takes commands of the code (replacing an earlier entry).
    void SetStateForCommand(uint32_t commandCode, int32_t stateID);
    void RemoveCommand(uint32_t commandCode);
    // -1 when no state takes the code.
    int32_t GetStateForCommand(uint32_t commandCode) const;

    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override;

private:
    std::map<uint32_t, int32_t> m_states;
};
