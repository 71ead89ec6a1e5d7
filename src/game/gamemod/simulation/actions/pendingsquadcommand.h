#pragma once

// The order of one kind that is already on its way to a squad, so that an action does not
// give it twice: the squad's current command, else its oldest queued one, else the first one
// for it in the world's list of orders made in the step.

#include <cstdint>

#include "engine/corvane/command/worldcommandqueue.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"

// Null when no such order waits (and for a squad without a controller).
inline const WorldCommand* FindPendingSquadCommand(const Squad& squad, uint32_t commandID)
{
    const SquadController* controller = squad.GetController();
    if (controller == nullptr)
    {
        return nullptr;
    }
    const WorldCommandQueue& queue = controller->GetCommandQueue();
    if (const WorldCommand* current = queue.GetCurrentCommand();
        current != nullptr && current->GetCommandID() == commandID)
    {
        return current;
    }
    for (const WorldCommand& queued : queue.GetQueued())
    {
        if (queued.GetCommandID() == commandID)
        {
            return &queued;
        }
    }
    const WorldCommand* step = queue.GetInflightCommand();
    return step != nullptr && step->GetCommandID() == commandID ? step : nullptr;
}
