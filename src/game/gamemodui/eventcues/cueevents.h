#pragma once

// The forms of two game events whose cues need more than the player: what their senders raise
// and the cue factories read. A plain event of either code makes no cue.

#include <cstdint>

#include "game/gamemod/simulation/events/gameeventsys.h"

// GE_TeammateAnswerToConcede: the teammate that answered the concede vote, and its answer.
struct TeammateAnswerGameEvent : GameEventSys::Event
{
    TeammateAnswerGameEvent(const Player* teammate, bool yes)
        : Event(GameEventSys::GE_TeammateAnswerToConcede, teammate), agreed(yes)
    {
    }
    bool agreed;
};

// GE_PlayerSitRep: the player and the objective the situation report is about.
struct SitRepGameEvent : GameEventSys::Event
{
    SitRepGameEvent(const Player* player, int32_t objective)
        : Event(GameEventSys::GE_PlayerSitRep, player), objectiveID(objective)
    {
    }
    int32_t objectiveID;
};
