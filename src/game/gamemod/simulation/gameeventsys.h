#pragma once

// Where the simulation's game events go (the user interface, the AI, statistics). Events are
// sent synchronously inside the step; the default receiver drops them. Tests and the game
// install their own.

#include <cstdint>

struct GameEvent
{
    enum ID : int32_t
    {
        GE_SquadCreated = 44,
        GE_SquadKilled = 45,
        GE_SquadControllerGone = 46,
    };
    int32_t id = 0;
    uint32_t squadID = 0;
    uint32_t entityID = 0;
};

class GameEventSys
{
public:
    virtual ~GameEventSys() = default;
    virtual void SendEvent(const GameEvent& event);

    static GameEventSys& Instance();
    // Null restores the default. The caller keeps ownership.
    static void SetInstance(GameEventSys* sys);
};
