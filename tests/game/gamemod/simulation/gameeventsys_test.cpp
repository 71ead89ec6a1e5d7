// The game event bus: registration, and listeners that send, add and remove during a dispatch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

namespace
{
// Records the codes it receives as "<name><code>" and runs an optional action on each.
struct RecordingListener : GameEventSys::Listener
{
    RecordingListener(std::string name, std::vector<std::string>& log)
        : name(std::move(name)), log(log)
    {
    }
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        log.push_back(name + std::to_string(event.code));
        if (action)
        {
            action(event);
        }
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void(const GameEventSys::Event&)> action;
};

struct GameEventSysTest : ::testing::Test
{
    void Send(int32_t code) { events.SendEvent(GameEventSys::Event(code, nullptr)); }

    GameEventSys::SimulationScope scope;
    GameEventSys events;
    std::vector<std::string> log;
    RecordingListener a{"a", log};
    RecordingListener b{"b", log};
    RecordingListener c{"c", log};
};

TEST_F(GameEventSysTest, DoubleAddKeepsOneEntryInOrder)
{
    events.AddListener(&b);
    events.AddListener(&a);
    events.AddListener(&b);
    EXPECT_TRUE(events.HasListener(&a));
    EXPECT_FALSE(events.HasListener(&c));
    Send(88);
    EXPECT_EQ(log, (std::vector<std::string>{"b88", "a88"}));
    events.RemoveListener(&c);  // not there: nothing
    events.RemoveListener(&b);
    Send(10);
    EXPECT_EQ(log.back(), "a10");
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(GameEventSysTest, AddDuringDispatchJoinsAfterIt)
{
    events.AddListener(&a);
    a.action = [&](const GameEventSys::Event&)
    {
        events.AddListener(&b);
        events.AddListener(&b);
        events.AddListener(&a);  // already live: receives this event, stays one entry
        EXPECT_TRUE(events.HasListener(&b));
    };
    Send(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
    a.action = nullptr;
    EXPECT_TRUE(events.HasListener(&b));
    Send(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2"}));
}

TEST_F(GameEventSysTest, NestedSendKeepsTheOuterWalk)
{
    events.AddListener(&a);
    events.AddListener(&b);
    a.action = [&](const GameEventSys::Event& event)
    {
        if (event.code == 1)
        {
            events.AddListener(&c);  // joins after the outermost dispatch, not the inner one
            Send(2);
        }
    };
    Send(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
    EXPECT_FALSE(events.IsNotifying());
    Send(3);
    EXPECT_EQ(log.back(), "c3");
}

TEST_F(GameEventSysTest, RemoveDuringDispatchIsDeferredAndSafe)
{
    events.AddListener(&a);
    events.AddListener(&b);
    events.AddListener(&c);
    a.action = [&](const GameEventSys::Event&)
    {
        events.RemoveListener(&b);  // later in the walk: not called any more
        events.RemoveListener(&a);  // itself
        EXPECT_FALSE(events.HasListener(&b));
        events.AddListener(&b);  // back again: joins after the dispatch
    };
    Send(5);
    EXPECT_EQ(log, (std::vector<std::string>{"a5", "c5"}));
    EXPECT_FALSE(events.HasListener(&a));
    Send(6);
    EXPECT_EQ(log, (std::vector<std::string>{"a5", "c5", "c6", "b6"}));

    // Added and removed again in one dispatch: never joins.
    c.action = [&](const GameEventSys::Event&)
    {
        events.AddListener(&a);
        events.RemoveListener(&a);
    };
    Send(7);
    EXPECT_FALSE(events.HasListener(&a));
}

#ifndef NDEBUG
TEST(GameEventSys, SendOutsideTheSimulationStopsInDebugBuilds)
{
    dbFatal::ScopedThrowingHandler throwing;
    GameEventSys events;
    EXPECT_THROW(events.SendEvent(GameEventSys::Event(GameEventSys::GE_GameOver, nullptr)),
                 dbFatal::FatalException);
    GameEventSys::SimulationScope scope;
    EXPECT_NO_THROW(events.SendEvent(GameEventSys::Event(GameEventSys::GE_GameOver, nullptr)));
}
#endif
}  // namespace
