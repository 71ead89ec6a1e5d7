#pragma once

// The world check of orders that move units into, inside and out of holds, before a command
// from a station's stream runs: garrison load data (kind 22), slot data (kind 23) and load data
// (kind 20) name a hold that exists, is spawned and has a HoldExt; a slot id they carry belongs
// to that hold (-1, no slot, is allowed in kind 22); and a command with a player orders only
// that player's own squads and entities. The layout of the payload is CommandDataCheck's.

#include <cstdint>

#include "engine/math/vector.h"

class Squad;
class WorldCommand;

class HoldCommandCheck
{
public:
    enum Result : int32_t
    {
        HC_Ok = 0,
        HC_NotAHoldCommand,  // no payload of the three kinds: nothing to check
        HC_Unreadable,
        HC_NoHold,
        HC_HoldNotSpawned,
        HC_NotAHold,
        HC_UnknownSlot,
        HC_NotOwnReceiver,
    };

    // What the payload named, for the trace of a refusal.
    struct Named
    {
        uint32_t holdID = 0;
        int32_t slotID = -1;
    };

    static Result Check(const WorldCommand& command, Named* named = nullptr);
    // HC_Ok and HC_NotAHoldCommand let the command run.
    static bool Passes(Result result) { return result == HC_Ok || result == HC_NotAHoldCommand; }
    static const char* Describe(Result result);
};

// Where an unload order sends the squad: a position inside the world, a squad, or both.
struct UnloadTarget
{
    bool hasPosition = false;
    Math::Vector3f position;
    const Squad* squad = nullptr;
};
// Custom data 1 with a position inside the world or a squad; 3 with a position inside the
// world and a squad; 255 (no data) names nothing and is accepted. Anything else (another kind,
// an unreadable record, a position outside the world or not finite, a squad the world lacks)
// is refused, `out` untouched.
bool GetUnloadTargetFromCommand(const WorldCommand& command, UnloadTarget& out);
