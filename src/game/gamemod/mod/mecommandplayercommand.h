#pragma once

// Command lists as a recorded player order: PCMD_MECommands carries a receiver (an entity or
// a point's transform) and a "CMDS" list in its custom data (kind MECommandData), so that a
// list that changes the match passes the command stream like every other order and runs
// inside a step on every machine alike. The payload is a chunk container: a data chunk
// "MERV" (u8 receiver kind, 0 entity and 1 point; u32 entity id; the transform's 12 floats)
// followed by the "CMDS" folder.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "game/gamemod/mod/mecommand.h"

class WorldCommand;

namespace MECommand
{
struct PlayerCommandList
{
    enum ReceiverKind : uint8_t
    {
        RK_Entity = 0,
        RK_Point = 1,
    };
    ReceiverKind kind = RK_Entity;
    uint32_t entityID = 0;
    Math::Matrix43f transform;
    std::vector<Command> commands;
};

// False (the command unchanged) when the list does not fit the custom data.
bool PackPlayerCommandList(WorldCommand& command, const PlayerCommandList& list);
// False when the command carries no such list or it does not read whole.
bool UnpackPlayerCommandList(const WorldCommand& command, PlayerCommandList& out);
}  // namespace MECommand
