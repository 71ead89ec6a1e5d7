#pragma once

// The world command ids the game's controllers filter and issue: entity commands from 0,
// squad commands from 41, in the one numbering of every receiver.

#include <cstdint>

enum ModCommandID : uint32_t
{
    CMD_Stop = 1,
    CMD_Destroy = 2,
    CMD_UnloadSquads = 23,
    CMD_Death = 31,
    CMD_InstantDeath = 32,
    CMD_GrantWargear = 39,
    SCMD_FlushQueue = 42,
    SCMD_Move = 44,
    SCMD_Destroy = 45,
    SCMD_UnloadSquads = 58,
    // Player commands from here on; they never reach a state.
    PCMD_First = 78,
};
