// The capture task in a small world of the sample content: the host's keep, its rifle line
// (a squad that may capture) and two neutral strategic points near its base. The task picks
// a pair only above 0, weighs a point it was taking before by its inertia, queues its capture
// again when the order is gone, keeps a capture half done against danger, ends with a lost
// point and counts a point that became the host's; the immobile-combat task never starts.

#include "game/gamemod/ai/aicapturetask.h"

#include <gtest/gtest.h>

#include <memory>

#include "aisampleworld.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"

namespace
{
using aitest::SampleWorld;

constexpr const char* kPoint = "ebps\\neutral\\strategic_point";

struct CaptureWorld
{
    CaptureWorld()
    {
        w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kHost, {-100.0f, 0.0f, 0.0f});
        w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
        near = w.Spawn(kPoint, Player::InvalidID, {-70.0f, 0.0f, 0.0f});
        far = w.Spawn(kPoint, Player::InvalidID, {-70.0f, 0.0f, 40.0f});
        line = w.MakeLine(SampleWorld::kHost, {-80.0f, 0.0f, 0.0f});
        started = w.ready && w.StartHost();
    }
    bool Ready() const { return started && Point(near) != nullptr && Squad() != nullptr; }
    AICapturePoint* Point(const Entity* entity) const
    {
        return w.host->GetCapturePointRegistry()->FindByEntity(*entity);
    }
    AISquad* Squad() const { return w.Registry().FindBySquadID(line->GetID()); }
    std::unique_ptr<AICaptureTask> Task(const AICaptureWeights& weights = {}) const
    {
        return std::make_unique<AICaptureTask>(w.host.get(), 10.0f, weights);
    }

    SampleWorld w{"aicapturetask"};
    Entity* near = nullptr;
    Entity* far = nullptr;
    ::Squad* line = nullptr;
    bool started = false;
};

// The host's world model keeps its records in step: a point placed during the match has one
// after the next thinking turns, one whose entity has gone loses it.
TEST(AICapturePointRegistry, TheHostKeepsItsRecordsInStepWithTheWorld)
{
    CaptureWorld c;
    ASSERT_TRUE(c.Ready());
    Entity* later = c.w.Spawn(kPoint, Player::InvalidID, {-60.0f, 0.0f, -40.0f});
    c.near->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_EQ(c.Point(later), nullptr);
    c.w.Think(4);
    EXPECT_NE(c.Point(later), nullptr);
    EXPECT_EQ(c.Point(c.near), nullptr);
    EXPECT_EQ(c.w.host->GetCapturePointRegistry()->GetPoints().GetCount(), 2u);
}

TEST(AICaptureTask, StartsOnlyWithAPairAboveZero)
{
    CaptureWorld c;
    ASSERT_TRUE(c.Ready());
    struct Case
    {
        float priority;
        float distanceWeight;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0f, 0.0f, AITask::SC_NotNow},      // a point without priority is no candidate
        {-5.0f, 0.0f, AITask::SC_NotNow},     // nor one below it
        {1.0f, -1000.0f, AITask::SC_NotNow},  // every pair totals below 0
        {1.0f, 0.0f, AITask::SC_Ready},      {1.0f, 10.0f, AITask::SC_Ready},
    };
    for (const Case& t : cases)
    {
        c.Point(c.near)->SetPriority(t.priority);
        AICaptureWeights weights;
        weights.distanceToCapturer = t.distanceWeight;
        const std::unique_ptr<AICaptureTask> task = c.Task(weights);
        EXPECT_EQ(task->TryStart(ResourceAmount{}), t.expected)
            << t.priority << " " << t.distanceWeight;
        EXPECT_EQ(task->GetPoint() != nullptr, t.expected == AITask::SC_Ready);
        EXPECT_EQ(task->HasResource(AITask::AI_CapturePoint), t.expected == AITask::SC_Ready);
        EXPECT_EQ(task->HasResource(AITask::AI_Squad), t.expected == AITask::SC_Ready);
    }
    // A squad the point does not let capture it (the mortar team) is no candidate.
    Squad* mortars =
        c.w.MakeSquad("sbps\\vendrake\\ember_mortar_team", "ebps\\vendrake\\ember_mortar_crew",
                      SampleWorld::kHost, {-75.0f, 0.0f, 5.0f}, 2);
    c.w.Think(4);
    const AISquad* crew = c.w.Registry().FindBySquadID(mortars->GetID());
    ASSERT_NE(crew, nullptr);
    EXPECT_TRUE(crew->CanCapture()) << "its blueprint can capture";
    EXPECT_EQ(c.Task()->ScoreSquadForPoint(*crew, *c.Point(c.near)), AICaptureTask::kRefusedScore);
    EXPECT_GT(c.Task()->ScoreSquadForPoint(*c.Squad(), *c.Point(c.near)), 0.0f);
    // A point held by a task is no candidate for another.
    const std::unique_ptr<AICaptureTask> first = c.Task();
    ASSERT_EQ(first->TryStart(ResourceAmount{}), AITask::SC_Ready);
    EXPECT_EQ(c.Task()->TryStart(ResourceAmount{}), AITask::SC_NotNow);
}

TEST(AICaptureTask, TheDefaultInertiaDoublesTheScoreOfThePointBeingTaken)
{
    CaptureWorld c;
    ASSERT_TRUE(c.Ready());
    AISquad& squad = *c.Squad();
    const std::unique_ptr<AICaptureTask> scorer = c.Task();
    const float before = scorer->ScoreSquadForPoint(squad, *c.Point(c.near));
    EXPECT_GT(before, 0.0f) << "the squad blueprint's capture priority";

    c.Point(c.near)->SetPriority(5.0f);
    const std::unique_ptr<AICaptureTask> taking = c.Task();
    ASSERT_EQ(taking->TryStart(ResourceAmount{}), AITask::SC_Ready);
    ASSERT_EQ(taking->GetPoint(), c.Point(c.near));
    taking->ReleaseResources();  // given back unfinished: the squad remembers the point

    EXPECT_FLOAT_EQ(scorer->ScoreSquadForPoint(squad, *c.Point(c.near)), 2.0f * before);
    EXPECT_FLOAT_EQ(scorer->ScoreSquadForPoint(squad, *c.Point(c.far)), before);
}

TEST(AICaptureTask, ACaptureWhoseOrderIsGoneIsQueuedAgain)
{
    CaptureWorld c;
    ASSERT_TRUE(c.Ready());
    c.Point(c.near)->SetPriority(5.0f);
    const std::unique_ptr<AICaptureTask> task = c.Task();
    ASSERT_EQ(task->TryStart(ResourceAmount{}), AITask::SC_Ready);
    ASSERT_TRUE(task->EnterState(AICaptureTask::STATE_Capture));
    AICommandSenderImp& sender = c.Squad()->GetTaskSender();
    ASSERT_NE(sender.GetLastCommand(), nullptr);
    EXPECT_EQ(sender.GetLastCommand()->GetCommandType(), AICommand::AICT_SquadCapture);
    for (int update = 0; update < 3; ++update)
    {
        sender.ClearCommands(false);  // the order failed to start and went
        EXPECT_EQ(task->Step(), AITaskState::SR_Running);
        ASSERT_NE(sender.GetLastCommand(), nullptr) << "update " << update;
        EXPECT_EQ(sender.GetLastCommand()->GetCommandType(), AICommand::AICT_SquadCapture);
    }
}

TEST(AICaptureTask, WhatEndsACaptureUnderWay)
{
    struct Case
    {
        float progress;
        bool dangerous;
        bool fighting;
        float health;
        bool abandoned;
    };
    const Case cases[] = {
        {0.5f, true, false, 1.0f, false},  // half done: danger alone does not end it
        {0.49f, true, false, 1.0f, true},
        {0.0f, false, false, 0.1f, false},  // hurt but not fighting
        {0.6f, false, true, 0.3f, true},    // its loss (0.7) is further than the capture
        {0.8f, false, true, 0.3f, false},
        {0.4f, false, true, 0.75f, false},  // fighting, above the interrupt health 0.7
        {0.4f, false, true, 0.69f, true},
    };
    for (const Case& t : cases)
    {
        EXPECT_EQ(AICaptureTask::ShouldAbandonCapture(t.progress, t.dangerous, t.fighting, t.health,
                                                      0.7f),
                  t.abandoned)
            << t.progress << " " << t.dangerous << " " << t.fighting << " " << t.health;
    }
}

TEST(AICaptureTask, ALostPointEndsTheTaskAndATakenOneIsCounted)
{
    CaptureWorld c;
    ASSERT_TRUE(c.Ready());
    AIPlayer& host = *c.w.host;
    c.Point(c.near)->SetPriority(5.0f);
    ASSERT_TRUE(host.AddTask(7, c.Task()));
    ASSERT_TRUE(host.AddTask(8, std::make_unique<AIImmobileCombatTask>(&host, 50.0f)));
    host.UpdateTasks();
    ASSERT_EQ(host.CountTasksOfKind(AITask::TASK_Capture, true), 1u);
    EXPECT_EQ(host.CountTasksOfKind(AITask::TASK_ImmobileCombat, false), 1u)
        << "the immobile-combat task stays pending";
    c.near->ClearEntityFlag(Entity::EF_Alive);
    host.UpdateTasks();
    EXPECT_EQ(host.CountTasksOfKind(AITask::TASK_Capture), 0u);
    EXPECT_EQ(c.Squad()->GetTask(), nullptr) << "the squad is free again";
    EXPECT_EQ(host.GetPointsCaptured(), 0u);

    // A capture whose point became the host's player's ends counted, once.
    c.Point(c.far)->SetPriority(5.0f);
    const std::unique_ptr<AICaptureTask> task = c.Task();
    ASSERT_EQ(task->TryStart(ResourceAmount{}), AITask::SC_Ready);
    ASSERT_EQ(task->GetPoint(), c.Point(c.far));
    ASSERT_TRUE(task->EnterState(AICaptureTask::STATE_Capture));
    GetEntityStrategicPointExt(c.far)->InstantCapture(host.GetPlayer());
    ASSERT_EQ(c.far->GetOwnerID(), SampleWorld::kHost);
    EXPECT_EQ(task->Step(), AITaskState::SR_Done);
    EXPECT_EQ(host.GetPointsCaptured(), 1u);
    EXPECT_EQ(host.GetFirstCaptureFrame(), static_cast<int32_t>(c.w.world->GetTick()));
    EXPECT_EQ(host.GetFirstAttackFrame(), AIHostRecord::kNoFrame);
}

// The summary's first capture and first attack are the earliest of the hosts' own; a host
// without one does not count.
TEST(AIHostTally, TheFirstFramesAreTheEarliestOfTheHosts)
{
    AIHostTally::Reset();
    EXPECT_EQ(AIHostTally::GetFirstCaptureFrame(), AIHostRecord::kNoFrame);
    EXPECT_EQ(AIHostTally::GetFirstAttackFrame(), AIHostRecord::kNoFrame);
    struct Host
    {
        int32_t player;
        int32_t capture;
        int32_t attack;
    };
    const Host hosts[] = {
        {1001, AIHostRecord::kNoFrame, 1290},
        {1000, 412, AIHostRecord::kNoFrame},
        {1002, 500, 900},
        {1001, AIHostRecord::kNoFrame, 1300},  // replaces the first record of 1001
    };
    for (const Host& host : hosts)
    {
        AIHostRecord record;
        record.playerId = host.player;
        record.firstCaptureFrame = host.capture;
        record.firstAttackFrame = host.attack;
        AIHostTally::Record(record);
    }
    EXPECT_EQ(AIHostTally::GetRecords().size(), 3u);
    EXPECT_EQ(AIHostTally::GetFirstCaptureFrame(), 412);
    EXPECT_EQ(AIHostTally::GetFirstAttackFrame(), 900);
    AIHostTally::Reset();
}
}  // namespace
