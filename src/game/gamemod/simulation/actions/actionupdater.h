#pragma once

// The world's runner of action-state groups. Each group gets a handle from a process-wide
// counter that every new game world resets to 0, so handles count alike in every match on
// every machine (they travel in saved games and commands). Simulation thread.

#include <cstdint>

class ActionUpdater
{
public:
    ActionUpdater() = default;
    ActionUpdater(const ActionUpdater&) = delete;
    ActionUpdater& operator=(const ActionUpdater&) = delete;

    // The next handle: 0 first after a reset.
    static uint32_t AllocateHandle();
    static void ResetHandleCounter();
};
