// A spoken line's wait object: undone while the match is paused and before its task ran, even
// when the line is not queued yet; done once the talking head has let the line go; cancelling
// it before the task ran drops the line.
#include "game/gamemodui/subtitlewaitobj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/modui.h"
#include "support/quietgameui.h"

namespace
{
// A queue that can take a task out again.
class CancellingTasks : public TaskInterface
{
public:
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        task->id = ++m_lastId;
        m_tasks.push_back(std::move(task));
        return m_lastId;
    }
    bool IsTaskPending(int, int32_t id) override
    {
        return std::any_of(m_tasks.begin(), m_tasks.end(),
                           [id](const auto& task) { return task->id == id; });
    }
    void CancelTask(int, int32_t id) override
    {
        std::erase_if(m_tasks, [id](const auto& task) { return task->id == id; });
    }
    void ClearAll() override { m_tasks.clear(); }
    void RunAll()
    {
        std::vector<std::unique_ptr<Task>> run = std::move(m_tasks);
        m_tasks.clear();
        for (auto& task : run)
        {
            task->Execute();
        }
    }

private:
    std::vector<std::unique_ptr<Task>> m_tasks;
    int32_t m_lastId = 0;
};

// Starting the line puts it on the talking head's list.
class SpeakTask : public TaskInterface::Task
{
public:
    SpeakTask(std::set<uint32_t>& spoken, uint32_t locID) : m_spoken(spoken), m_locID(locID) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override { m_spoken.insert(m_locID); }

private:
    std::set<uint32_t>& m_spoken;
    uint32_t m_locID;
};

class PausableGameUI : public testsupport::QuietGameUI
{
public:
    bool IsPaused() const override { return paused; }
    bool paused = false;
};

class SubtitleWaitObjTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateModGameInterface().SetTaskInterface(&m_tasks);
        UICreationContext context;
        context.gameUI = &m_session;
        ASSERT_NE(ModUI::Create(nullptr, nullptr, context), nullptr);
        SubtitleWaitObj::SetQueuedLineQuery([this](uint32_t locID)
                                            { return m_talkingHead.count(locID) != 0; });
    }
    void TearDown() override
    {
        SubtitleWaitObj::SetQueuedLineQuery({});
        ModUI::Destroy();
        DestroyModGameInterface();
        GameEventSys::SetInstance(nullptr);
    }
    std::unique_ptr<SubtitleWaitObj> Line(uint32_t locID)
    {
        return SubtitleWaitObj::QueueLine(locID, std::make_unique<SpeakTask>(m_talkingHead, locID));
    }

    CancellingTasks m_tasks;
    PausableGameUI m_session;
    std::set<uint32_t> m_talkingHead;  // the lines queued to speak
};

TEST_F(SubtitleWaitObjTest, UndoneWhilePausedBeforeItsTaskRanAndWhileTheLineIsQueued)
{
    std::unique_ptr<SubtitleWaitObj> wait = Line(7);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->IsPauseAware());
    EXPECT_EQ(wait->GetQueue(), TaskInterface::TC_Presentation);
    EXPECT_FALSE(wait->IsDone());  // the task waits; the line is not queued yet
    m_tasks.RunAll();
    EXPECT_FALSE(wait->IsDone());  // the line is queued
    m_session.paused = true;
    m_talkingHead.clear();  // the line ended during the pause
    EXPECT_FALSE(wait->IsDone());
    m_session.paused = false;
    EXPECT_TRUE(wait->IsDone());

    // A wait object that ignores the pause is done during it.
    SubtitleWaitObj unaware(7, false, TaskInterface::TC_Presentation, wait->GetTaskID());
    m_session.paused = true;
    EXPECT_TRUE(unaware.IsDone());
    EXPECT_FALSE(wait->IsDone());
}

TEST_F(SubtitleWaitObjTest, CancellingBeforeTheTaskRanDropsTheLine)
{
    std::unique_ptr<SubtitleWaitObj> dropped = Line(3);
    std::unique_ptr<SubtitleWaitObj> kept = Line(4);
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(kept, nullptr);
    dropped->Cancel();
    EXPECT_TRUE(dropped->IsDone());
    m_tasks.RunAll();
    EXPECT_EQ(m_talkingHead, (std::set<uint32_t>{4}));
    // Cancelling after the task ran changes nothing.
    kept->Cancel();
    EXPECT_EQ(m_talkingHead, (std::set<uint32_t>{4}));
    EXPECT_FALSE(kept->IsDone());
}

TEST(SubtitleWaitObjQueue, OutsideAMatchNoLineIsQueued)
{
    std::set<uint32_t> spoken;
    EXPECT_EQ(SubtitleWaitObj::QueueLine(1, std::make_unique<SpeakTask>(spoken, 1)), nullptr);
}
}  // namespace
