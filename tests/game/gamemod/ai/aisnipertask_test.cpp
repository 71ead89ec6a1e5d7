// The sniper and resurrect tasks in a small world of the sample content: the host's keep and
// rifle lines facing an enemy line. A sniper takes the first free squad that can fight, fires
// without orders from a hold for up to 200 updates, and in the defend style moves on after 121
// updates without a target. A resurrect task waits for its fallen hero and the means to pay,
// sends the resurrection order once, and ends when the hero's record has gone. The requests
// file both tasks.

#include "game/gamemod/ai/aisnipertask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "aisampleworld.h"
#include "aitestsupport.h"
#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/airesurrecttask.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"

namespace
{
using aitest::SampleWorld;

struct SniperWorld
{
    // `withFamilies`: the unit classes too (a hero is one).
    explicit SniperWorld(bool withFamilies = false) : w("aisnipertask", withFamilies)
    {
        keep = w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kHost, {-100.0f, 0.0f, 0.0f});
        enemyKeep = w.Spawn("ebps\\vendrake\\ashkeep", SampleWorld::kEnemy, {100.0f, 0.0f, 0.0f});
        started = w.ready && w.StartHost();
    }
    AISquad* Record(const ::Squad* squad) const
    {
        return squad != nullptr ? w.Registry().FindBySquadID(squad->GetID()) : nullptr;
    }
    // Steps the world until the squad's scan sees an enemy (at most 40 steps).
    bool SeesEnemies(const ::Squad& squad)
    {
        for (int step = 0; step < 40; ++step)
        {
            const SquadScanRecord* scan = SquadScanRecord::Of(squad);
            if (scan != nullptr && !scan->GetCloseEnemies().GetIDs().empty())
            {
                return true;
            }
            w.world->Simulate();
        }
        return false;
    }
    std::unique_ptr<AISniperTask> Sniper(int32_t style) const
    {
        return std::make_unique<AISniperTask>(w.host.get(), style, 10.0f);
    }

    SampleWorld w;
    Entity* keep = nullptr;
    Entity* enemyKeep = nullptr;
    bool started = false;
};

TEST(AISniperTask, TakesTheFirstFreeSquadThatCanFight)
{
    SniperWorld s;
    ASSERT_TRUE(s.started);
    {
        const std::unique_ptr<AISniperTask> task = s.Sniper(AISniperTask::SNIPER_Attack);
        EXPECT_EQ(task->TryStart(ResourceAmount{}), AITask::SC_NotNow) << "no squad at all";
        EXPECT_FALSE(task->HasResource(AITask::AI_Squad));
        EXPECT_FALSE(task->IsStillValid());
    }
    Squad* first = s.w.MakeLine(SampleWorld::kHost, {-80.0f, 0.0f, 0.0f});
    Squad* second = s.w.MakeLine(SampleWorld::kHost, {-80.0f, 0.0f, 10.0f});
    s.w.Think(4);
    ASSERT_NE(s.Record(first), nullptr);
    ASSERT_NE(s.Record(second), nullptr);
    s.w.host->LockResource(*s.Record(first));  // a scenario's squad is not offered to tasks

    const std::unique_ptr<AISniperTask> a = s.Sniper(AISniperTask::SNIPER_Attack);
    EXPECT_EQ(a->TryStart(ResourceAmount{}), AITask::SC_Ready);
    EXPECT_EQ(a->GetSquad(), s.Record(second));
    EXPECT_TRUE(a->IsStillValid());
    const std::unique_ptr<AISniperTask> b = s.Sniper(AISniperTask::SNIPER_Attack);
    EXPECT_EQ(b->TryStart(ResourceAmount{}), AITask::SC_NotNow) << "the only free one is taken";
    s.w.host->UnlockResource(*s.Record(first));
    EXPECT_EQ(b->TryStart(ResourceAmount{}), AITask::SC_Ready);
    EXPECT_EQ(b->GetSquad(), s.Record(first));

    // The styles as the constructor takes them, and the task's description.
    const int32_t styles[][2] = {{0, AISniperTask::SNIPER_Attack},
                                 {1, AISniperTask::SNIPER_Defend},
                                 {2, AISniperTask::SNIPER_Defend}};
    for (const auto& style : styles)
    {
        EXPECT_EQ(s.Sniper(style[0])->GetStyle(), style[1]) << style[0];
    }
    std::string summary;
    s.Sniper(2)->AppendDebugSummary(summary);
    EXPECT_EQ(summary, "sniper style: SNIPER_Defend defendTime:0 attacktime:0 moveTime:0");
    EXPECT_EQ(a->GetTaskType(), 5);
    EXPECT_FALSE(AISniperTask::ShouldSniperRun(nullptr));
    EXPECT_FALSE(AISniperTask::IsSniperThreatened(nullptr));
    EXPECT_EQ(AISniperTask::FindBestSniperTarget(nullptr), nullptr);
    EXPECT_FALSE(AISniperTask::CanVisibleEnemyKillSquad(nullptr));
}

// A squad runs only within 16 ticks of an attack on it, and then when it is hurt below a fifth
// of its health or has no maximum to measure (the hand-made assault squad here gives none).
TEST(AISniperTask, ASquadRunsOnlyRightAfterAnAttack)
{
    SniperWorld s;
    ASSERT_TRUE(s.started);
    Squad* raiders =
        s.w.MakeSquad("sbps\\vendrake\\cinder_assault", "ebps\\vendrake\\cinder_raider",
                      SampleWorld::kHost, {0.0f, 0.0f, 0.0f}, 5);
    s.w.Think(4);
    const AISquad* record = s.Record(raiders);
    SquadCombatBehaviourExt* behaviour = QuerySquadExt6(raiders);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(behaviour, nullptr);
    float current = 0.0f;
    float maximum = 0.0f;
    ASSERT_FALSE(GetSquadHealthTotals(raiders, current, maximum));
    EXPECT_FALSE(AISniperTask::ShouldSniperRun(record)) << "never attacked";
    behaviour->StampBeAttacked();
    struct Case
    {
        int32_t ticksLater;
        bool runs;
    };
    const Case cases[] = {{0, true}, {16, true}, {1, false}};  // 0, 16 and 17 ticks after
    for (const Case& c : cases)
    {
        s.w.world->SetTick(s.w.world->GetTick() + static_cast<uint32_t>(c.ticksLater));
        EXPECT_EQ(AISniperTask::ShouldSniperRun(record), c.runs) << c.ticksLater;
    }
}

// In the open the sniper orders its attack; in a hold it orders nothing and keeps firing at its
// target for 200 updates before it looks for one again.
TEST(AISniperTask, ASniperInAHoldFiresWithoutOrdersForUpTo200Updates)
{
    for (const bool inHold : {false, true})
    {
        SCOPED_TRACE(inHold);
        SniperWorld s;
        ASSERT_TRUE(s.started);
        Squad* line = s.w.MakeLine(SampleWorld::kHost, {0.0f, 0.0f, 0.0f});
        Squad* enemy = s.w.MakeLine(SampleWorld::kEnemy, {0.0f, 0.0f, 25.0f});
        ASSERT_TRUE(s.SeesEnemies(*line));
        s.w.Think(8);
        AISquad* record = s.Record(line);
        ASSERT_NE(record, nullptr);
        if (inHold)
        {
            GetSquadHoldableExtMutable(line)->SetHold(s.keep->GetID(), SquadHoldableExt::HS_Held);
            ASSERT_TRUE(IsSquadInHold(line));
        }
        const std::unique_ptr<AISniperTask> task = s.Sniper(AISniperTask::SNIPER_Attack);
        ASSERT_EQ(task->TryStart(ResourceAmount{}), AITask::SC_Ready);
        ASSERT_EQ(task->GetSquad(), record);
        ASSERT_TRUE(task->BeginMachine());
        ASSERT_EQ(task->GetCurrentState(), AISniperTask::STATE_Move);
        record->GetTaskSender().ClearCommands(false);

        EXPECT_EQ(task->Step(), AITaskState::SR_Running);
        ASSERT_EQ(task->GetCurrentState(), AISniperTask::STATE_Fire) << "an enemy it beats";
        ASSERT_NE(task->GetFireTarget(), nullptr);
        EXPECT_EQ(task->GetFireTarget()->GetSquadID(), enemy->GetID());
        AICommand* order = record->GetTaskSender().GetLastCommand();
        if (!inHold)
        {
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->GetCommandType(), AICommand::AICT_SquadAttack);
            continue;
        }
        EXPECT_EQ(order, nullptr);
        for (uint32_t update = 1; update < AISniperTask::kHoldAttackUpdates; ++update)
        {
            ASSERT_EQ(task->Step(), AITaskState::SR_Running);
            ASSERT_EQ(task->GetAttackTime(), update);
        }
        // The 200th update looks for a target again: the same enemy, firing anew.
        EXPECT_EQ(task->Step(), AITaskState::SR_Running);
        EXPECT_EQ(task->GetCurrentState(), AISniperTask::STATE_Fire);
        EXPECT_EQ(task->GetAttackTime(), 0u);
        EXPECT_EQ(record->GetTaskSender().GetLastCommand(), nullptr) << "never an order";
    }
}

// A defend-style sniper at its position waits 120 updates without a target, and at the 121st
// picks a new position: the attack target where the enemy stands.
TEST(AISniperTask, ADefendStyleSniperMovesOnAfter121IdleUpdates)
{
    SniperWorld s;
    ASSERT_TRUE(s.started);
    Squad* line = s.w.MakeLine(SampleWorld::kHost, {-90.0f, 0.0f, 0.0f});
    s.w.Think(8);
    const std::unique_ptr<AISniperTask> task = s.Sniper(AISniperTask::SNIPER_Defend);
    ASSERT_EQ(task->TryStart(ResourceAmount{}), AITask::SC_Ready);
    ASSERT_TRUE(task->BeginMachine());
    EXPECT_EQ(task->GetPositionTarget().GetEntity(), s.keep) << "no target: the base";
    ASSERT_TRUE(task->EnterState(AISniperTask::STATE_Defend));

    // Meanwhile the enemy gathers at its keep, which the scripts list as an attack target.
    s.w.MakeLine(SampleWorld::kEnemy, {95.0f, 0.0f, 5.0f});
    s.w.MakeLine(SampleWorld::kEnemy, {95.0f, 0.0f, -5.0f});
    s.w.Think(8);
    AIStatsMilitaryPoint* point = s.w.PointOf(SampleWorld::kEnemy, s.enemyKeep->GetID());
    ASSERT_NE(point, nullptr);
    s.w.Registry().AddTarget(AISquadRegistry::MTARGET_Attack, point, 50.0f);

    for (uint32_t update = 1; update < AISniperTask::kDefendUpdates; ++update)
    {
        ASSERT_EQ(task->Step(), AITaskState::SR_Running);
        ASSERT_EQ(task->GetCurrentState(), AISniperTask::STATE_Defend);
        ASSERT_EQ(task->GetDefendTime(), update);
    }
    EXPECT_EQ(task->Step(), AITaskState::SR_Running);
    EXPECT_EQ(task->GetCurrentState(), AISniperTask::STATE_Move);
    EXPECT_EQ(task->GetPositionTarget().GetEntity(), s.enemyKeep);
    EXPECT_EQ(task->GetMoveTime(), 0u);
    EXPECT_EQ(task->GetSquad(), s.Record(line));
}

// The resurrect task over a fallen Vendrake hero (the ford warden's squad).
struct HeroWorld : SniperWorld
{
    HeroWorld() : SniperWorld(true)
    {
        hero = w.MakeSquad("sbps\\vendrake\\ford_warden", "ebps\\vendrake\\warden_of_the_ford",
                           SampleWorld::kHost, {-90.0f, 0.0f, 0.0f}, 1);
        w.Think(4);
    }
    // The warden goes down unconscious and the world steps until it lies there (at most 100
    // steps).
    bool Fall() const
    {
        Entity* warden = w.world->GetEntityFromID(hero->GetMemberIDs().front());
        auto* health = dynamic_cast<HealthExt*>(QueryEntityExt0(warden));
        if (health == nullptr)
        {
            return false;
        }
        health->SetUnconsciousEnabled(true);
        health->Kill(0, nullptr, nullptr, true, false);
        for (int step = 0; step < 100 && !CanReviveAnySquadMember(hero, false); ++step)
        {
            w.world->Simulate();
        }
        return health->IsUnconscious() && CanReviveAnySquadMember(hero, false);
    }
    ModPlayer& Player() const { return *w.host->GetPlayer(); }
    size_t CountResurrectionOrders() const
    {
        size_t count = 0;
        for (const auto& command : w.commands.sent)
        {
            count += command->GetCommandID() == PCMD_ResurrectHero ? 1u : 0u;
        }
        return count;
    }

    Squad* hero = nullptr;
};

TEST(AIResurrectTask, SendsTheOrderOnceWhenThePlayerCanPay)
{
    HeroWorld h;
    ASSERT_TRUE(h.started);
    ASSERT_TRUE(h.Fall());
    h.Player().SetResources(ResourceAmount{});
    const size_t before = h.w.commands.sent.size();
    AIResurrectTask task(h.w.host.get(), 10.0f, h.hero->GetID());
    EXPECT_EQ(task.GetPriorityBonus(), 0.0f) << "not started";
    ASSERT_EQ(task.TryStart(ResourceAmount{}), AITask::SC_Ready);
    ASSERT_EQ(task.GetSquad(), h.Record(h.hero));
    ASSERT_TRUE(task.BeginMachine());
    EXPECT_EQ(task.GetCurrentState(), AIResurrectTask::STATE_WaitForBudget);
    // The bonus grows with the square of the share of the depreciation time gone by.
    const HealthExt* health =
        QueryEntityExt0(h.w.world->GetEntityFromID(h.hero->GetMemberIDs().front()));
    ASSERT_NE(health, nullptr);
    const float share = health->GetDepreciationProgress();
    EXPECT_GT(share, 0.0f);
    EXPECT_FLOAT_EQ(task.GetPriorityBonus(), AIResurrectTask::kPriorityBonus * share * share);
    for (int update = 0; update < 3; ++update)
    {
        EXPECT_EQ(task.Step(), AITaskState::SR_Running) << "waiting for the budget";
    }
    EXPECT_EQ(h.CountResurrectionOrders(), 0u);

    ResourceAmount plenty;
    plenty.requisition = 1000.0f;
    h.Player().SetResources(plenty);
    EXPECT_EQ(task.Step(), AITaskState::SR_Running);
    EXPECT_EQ(task.GetCurrentState(), AIResurrectTask::STATE_Resurrecting);
    EXPECT_EQ(task.Step(), AITaskState::SR_Done);
    ASSERT_EQ(h.CountResurrectionOrders(), 1u);
    ASSERT_EQ(h.w.commands.sent.size(), before + 1);
    SquadCustomData data;
    ASSERT_TRUE(UnpackCustomData(*h.w.commands.sent.back(), data));
    EXPECT_EQ(data.squad.Get(), h.hero);
    EXPECT_EQ(task.GetOrdersSent(), 1u);
    EXPECT_EQ(h.w.host->GetHeroesResurrected(), 1u);
}

TEST(AIResurrectTask, EndsWaitingWhenTheHeroRecordIsGone)
{
    HeroWorld h;
    ASSERT_TRUE(h.started);
    ASSERT_TRUE(h.Fall());
    h.Player().SetResources(ResourceAmount{});
    {
        AIResurrectTask none(h.w.host.get(), 10.0f, h.hero->GetID() + 1000u);
        EXPECT_EQ(none.TryStart(ResourceAmount{}), AITask::SC_NotNow) << "no such record";
    }
    AIResurrectTask task(h.w.host.get(), 10.0f, h.hero->GetID());
    ASSERT_EQ(task.TryStart(ResourceAmount{}), AITask::SC_Ready);
    ASSERT_TRUE(task.BeginMachine());
    EXPECT_EQ(task.Step(), AITaskState::SR_Running);
    Entity* warden = h.w.world->GetEntityFromID(h.hero->GetMemberIDs().front());
    h.hero->RemoveEntity(*warden);  // the squad has no member left: its record is no longer valid
    EXPECT_EQ(task.GetCurrentState(), AIResurrectTask::STATE_WaitForBudget);
    EXPECT_EQ(task.Step(), AITaskState::SR_Done);
    EXPECT_EQ(task.GetSquad(), nullptr);
    EXPECT_EQ(h.CountResurrectionOrders(), 0u);

    // What the task remembers matches only a task for the same hero.
    const std::unique_ptr<AITaskInfo> info = task.CreateTaskInfo();
    EXPECT_TRUE(task.MatchesTaskInfo(*info));
    EXPECT_FALSE(task.MatchesTaskInfo(
        AIResurrectTaskInfo(AIResurrectTask::STATE_WaitForBudget, h.hero->GetID() + 1u)));
    EXPECT_FALSE(task.MatchesTaskInfo(AITaskInfo(AITask::TASK_Sniper, 0)));
}

// The requests: a sniper of each style; a resurrection only for a hero of the blueprint that
// lies fallen.
TEST(AILuaTasks, RequestSniperAndResurrection)
{
    HeroWorld h;
    ASSERT_TRUE(h.started);
    Velloc& state = *h.w.host->GetState();
    const std::string ai = "AIPlayer_GetLocal(1000)";
    const std::string warden = "World_GetPBG('sbps\\\\vendrake\\\\ford_warden')";
    EXPECT_EQ(aitest::RunError(state, "Request_Sniper(" + ai +
                                          ", 3, 10, SNIPER_Attack) "
                                          "Request_Sniper(" +
                                          ai + ", 3, 10, SNIPER_Defend)"),
              "");
    EXPECT_EQ(aitest::Evaluate(state, "Task_Count(" + ai + ", TASK_Sniper)"), "2");
    EXPECT_EQ(aitest::RunError(state, "Request_Resurrection(" + ai + ", 3, 10, " + warden + ")"),
              "");
    EXPECT_EQ(aitest::Evaluate(state, "Task_Count(" + ai + ", TASK_ResurrectHero)"), "0")
        << "the hero stands";
    ASSERT_TRUE(h.Fall());
    EXPECT_EQ(aitest::RunError(state, "Request_Resurrection(" + ai + ", 3, 10, " + warden + ")"),
              "");
    EXPECT_EQ(aitest::Evaluate(state, "Task_Count(" + ai + ", TASK_ResurrectHero)"), "1");
    EXPECT_NE(aitest::RunError(state, "Request_Resurrection(" + ai + ", 3, 10, nil)"), "");
}
}  // namespace
