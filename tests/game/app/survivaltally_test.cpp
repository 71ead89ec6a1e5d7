/*
 * Sends game events by hand to a SurvivalEventTally and checks the text it builds from them. The
 * tally listens from Attach to Detach, a new Attach starts again from zero, and destroying the
 * tally ends its listening too. Each event is sent while a SimulationScope is alive.
 */
#include "game/game/src/app/survivaltally.h"

#include <gtest/gtest.h>

#include "game/gamemod/simulation/events/modgameevents.h"

namespace
{
TEST(SurvivalEventTally, CountsTheSurvivalEventsItHearsUntilDetached)
{
    const GameEventSys::SimulationScope simulation;  // the events come from the step
    GameEventSys events;
    SurvivalEventTally tally;
    tally.Attach(events);
    EXPECT_FALSE(tally.HasEvents());
    EXPECT_EQ(tally.Describe(), "");
    EXPECT_EQ(tally.GetStartProgress(), "");  // no survival manager: no progress

    events.SendEvent(SurvivalWaveGameEvent(2));
    events.SendEvent(SurvivalScoreGameEvent(250));
    events.SendEvent(GameEventSys::Event(GameEventSys::GE_SquadKilled, nullptr));  // not counted
    events.SendEvent(SurvivalWaveGameEvent(3));
    events.SendEvent(SurvivalScoreGameEvent(9000000000LL));
    events.SendEvent(GameEventSys::Event(GameEventSys::GE_SurvivalFinalWave, nullptr));
    tally.Detach();
    events.SendEvent(SurvivalWaveGameEvent(4));
    // The score is the last one heard, not a sum: 9000000000 replaces 250, and it does not fit in
    // 32 bits. Wave 4 was sent after Detach, so the range ends at 3.
    EXPECT_EQ(tally.Describe(), "waves 2-3 (events 120 x2, 121 x2, 122 x1), score 9000000000");

    // A new match counts from nothing.
    tally.Attach(events);
    events.SendEvent(SurvivalScoreGameEvent(10));
    EXPECT_EQ(tally.Describe(), "waves 0-0 (events 120 x0, 121 x1, 122 x0), score 10");
}

TEST(SurvivalEventTally, LeavesTheEventSystemWhenDestroyed)
{
    const GameEventSys::SimulationScope simulation;
    GameEventSys events;
    {
        SurvivalEventTally tally;
        tally.Attach(events);
        EXPECT_TRUE(events.HasListener(&tally));
    }
    events.SendEvent(SurvivalWaveGameEvent(1));  // no listener left behind to call
}
}  // namespace
