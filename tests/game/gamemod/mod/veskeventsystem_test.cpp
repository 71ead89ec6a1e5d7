// The running scripted event's own wait objects in the scenario's event system: kept until done,
// cancelled by a skip, and the skip lasting until the presentation ran what was queued before
// its end (the lines a skipped event still asks for come before it and are dropped).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/veskeventsystem.h"
#include "support/queuedtasks.h"

namespace
{
class FakeWait : public VeskEventSystem::WaitObject
{
public:
    FakeWait(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log)
    {
    }
    ~FakeWait() override { m_log.push_back("delete " + m_name); }
    bool IsDone() const override { return done; }
    void Cancel() override { m_log.push_back("cancel " + m_name); }

    bool done = false;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(VeskEventSystemTest, WaitObjectsStayUntilDoneAndASkipCancelsTheRest)
{
    std::vector<std::string> log;
    VeskEventSystem events;
    auto first = std::make_unique<FakeWait>("first", log);
    FakeWait* firstWait = first.get();
    events.AddWaitObject(std::move(first));
    events.AddWaitObject(std::make_unique<FakeWait>("second", log));
    events.AddWaitObject(nullptr);
    EXPECT_EQ(events.GetWaitObjectCount(), 2u);

    events.UpdateWaitObjects();
    EXPECT_EQ(events.GetWaitObjectCount(), 2u);
    firstWait->done = true;
    events.UpdateWaitObjects();
    EXPECT_EQ(events.GetWaitObjectCount(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"delete first"}));

    // The one not done is cancelled (its line never starts) and goes.
    events.SkipEvent();
    EXPECT_EQ(events.GetWaitObjectCount(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"delete first", "cancel second", "delete second"}));
    // Without a task interface the skip ends at the next step's update.
    EXPECT_TRUE(events.IsSkipping());
    events.UpdateWaitObjects();
    EXPECT_FALSE(events.IsSkipping());
}

TEST(VeskEventSystemTest, ASkipEndsBehindThePresentationTasksOfItsStep)
{
    testsupport::QueuedTasks tasks;
    CreateModGameInterface().SetTaskInterface(&tasks);
    {
        VeskEventSystem events;
        events.SkipAllEvents();
        events.DeleteQueuedEvents();
        EXPECT_TRUE(events.IsSkipping());
        // The next step queues the skip's end behind what the skipped step queued; a second
        // update queues no second end.
        events.UpdateWaitObjects();
        events.UpdateWaitObjects();
        EXPECT_EQ(tasks.Pending(), 1u);
        EXPECT_TRUE(events.IsSkipping()) << "until the presentation ran the queued tasks";
        tasks.RunAll();
        EXPECT_FALSE(events.IsSkipping());

        // A skip whose end is still queued when the system goes: the task outlives it.
        events.SkipEvent();
        events.UpdateWaitObjects();
    }
    tasks.RunAll();
    DestroyModGameInterface();
}
}  // namespace
