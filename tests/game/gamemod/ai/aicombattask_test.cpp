// The combat task in a small world of two players, each with a keep (the host's base and the
// enemy's headquarters), the host's rifle line and the enemy's guard at its keep: the squad
// rallies at its base, marches on the enemy keep and orders its attack; a destroyed target
// ends the task; a task without a target waits out its rally time; the target scores, the
// validity check and the resumed wait; Request_Combat's options and the attack share. That
// world has no path map: in the sample skirmish the armies march and fight.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/gamemod/ai/aicombattask.h"

#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "support/aiskirmish.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"

namespace
{
// The host is the player whose AI the tests drive and goes on team 0 in SetUp; the enemy takes the
// next id and team 1.
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kEnemy = Player::Base_PlayerID + 1;
// The keeps stand 200 apart along x. kBase is also the position the tests expect whenever a rally
// point resolves to the host's own keep, so moving it moves those expectations too.
const Math::Vector3f kBase{-100.0f, 0.0f, 0.0f};
const Math::Vector3f kEnemyKeep{100.0f, 0.0f, 0.0f};

// Falls back to the working directory: with AFL2_SOURCE_DIR unset the result is
// "./data/GameAssets/Data", so the test must then be started from the source root.
std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// Takes ownership of the orders the host gives and keeps them without carrying them out. Squads
// therefore stay where a test placed them, whatever state their task reaches.
struct SentCommands final : CommandInterface
{
    void DoCommand(std::unique_ptr<WorldCommand> command) override
    {
        sent.push_back(std::move(command));
    }
    std::vector<std::unique_ptr<WorldCommand>> sent;
};

// Fills the fields by name because the orders differ: here the rally timeout comes before the
// target timeout, while the brace form {1, 3, 40, 30} further down means 40 ticks at the target
// and 30 at the rally.
AICombatStyle Style(int32_t type, int32_t rally, int32_t atRally, int32_t atTarget)
{
    AICombatStyle style;
    style.combatType = type;
    style.rallyLocation = rally;
    style.timeoutTicksAtRally = atRally;
    style.timeoutTicksAtTarget = atTarget;
    return style;
}

// The members are declared in order of dependency: the factories come before the world that gets
// pointers to them, and the command sink before the host that sends to it, so each outlives its
// user.
class CombatTaskTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp. GoogleTest then skips the test body but still runs
        // TearDown, which is one way TearDown can meet a null host.
        ASSERT_TRUE(m_blueprints.IsLoaded());
        RegisterExtensionCreators();
        RegisterStateCreators();
        ScriptingLibraries::Register();
        // The host's scripts do nothing: the tests file and drive the tasks themselves.
        m_folder.Write("Simulation/AI/default.ai", "-- nothing\n");
        // Makes DATA lead to the temporary folder, so the host finds the script written above and
        // not the sample scripts. TearDown removes the alias again, so that the next test can
        // point it at its own folder.
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "aicombattask", m_folder.Path(), 0));
        m_world = std::make_unique<ModWorld>();
        // Both factories must be in place before the first Spawn or MakeLine, which create their
        // entities and squads through the world.
        m_world->SetEntityFactory(&m_entities);
        m_world->SetSquadFactory(&m_squads);
        m_world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        for (uint32_t id : {kHost, kEnemy})
        {
            ASSERT_TRUE(m_world->AddPlayer(std::make_unique<ModPlayer>(id)));
            m_world->GetAlliance().SetPlayerTeam(
                static_cast<ModPlayer*>(m_world->GetPlayerFromID(id)), id == kHost ? 0 : 1);
        }
        // Just the ids are kept. One test deletes the enemy keep, and an id can still be looked up
        // after that, while an Entity pointer would dangle.
        m_keep = Spawn("ebps\\vendrake\\ashkeep", kHost, kBase)->GetID();
        m_enemyKeep = Spawn("ebps\\vendrake\\ashkeep", kEnemy, kEnemyKeep)->GetID();
        // StartHost's 8 turns count on from here to tick 108, so the first step a test makes after
        // it runs at tick 109 with a time of 10.9.
        m_world->SetTick(100);
    }
    void TearDown() override
    {
        // Undoes SetUp backwards: the host shuts down and goes while its world still exists, and
        // the world goes before the creators of its states and extensions are unregistered.
        if (m_host != nullptr)
        {
            m_host->Shutdown();
        }
        m_host.reset();
        m_world.reset();
        fs::FilePath::RemoveAlias("DATA");
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    Entity* Spawn(const char* blueprint, uint32_t owner, const Math::Vector3f& at)
    {
        Entity* entity = m_world->CreateEntity(
            PropertyBagGroupManager::Instance()->GetGroup(blueprint), owner, at);
        EXPECT_NE(entity, nullptr);
        // Set before SpawnEntity, so the entity is already alive when it enters the world.
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, at);
        return entity;
    }
    // Three riflemen one unit apart along x: a line at -40 has members at -40, -39 and -38. The
    // tests build their lines before StartHost, so that the host's first turns take them in and
    // Record() has something to find.
    Squad* MakeLine(uint32_t owner, const Math::Vector3f& at)
    {
        Squad* squad = m_world->CreateSquad(
            PropertyBagGroupManager::Instance()->GetGroup("sbps\\vendrake\\ember_line"), owner);
        for (int i = 0; i < 3; ++i)
        {
            squad->AddEntity(*Spawn("ebps\\vendrake\\ember_rifleman", owner,
                                    {at.x + static_cast<float>(i), at.y, at.z}));
        }
        return squad;
    }
    // The host, thinking a few turns so that its statistics and squads stand.
    void StartHost()
    {
        m_host = std::make_unique<AIPlayer>();
        m_host->Init(&m_commands, static_cast<int32_t>(kHost), GameAI::kDefaultScript);
        ASSERT_TRUE(m_host->IsEnabled());
        Think(8);
    }
    // Moves the tick on by one per step and gives the host tick * 0.1 as its time. The world
    // itself is not simulated, only its tick number changes, so waits counted in ticks can be
    // checked to the exact tick.
    void Think(int steps)
    {
        for (int step = 0; step < steps; ++step)
        {
            m_world->SetTick(m_world->GetTick() + 1);
            m_host->Simulate(static_cast<float>(m_world->GetTick()) * 0.1f);
        }
    }
    // Dereferences the host, so this and the lookups built on it need StartHost first.
    AISquadRegistry& Registry() const { return *m_host->GetSquadRegistry(); }
    AISquad* Record(const Squad* squad) const { return Registry().FindBySquadID(squad->GetID()); }
    // Looks up the owner's statistics as the host sees them, then the military point by its entity
    // id. An owner without statistics gives null, just as an empty lookup must be expected by the
    // caller.
    AIStatsMilitaryPoint* PointOf(uint32_t owner, uint32_t entity) const
    {
        const AIPlayerStats* stats = m_host->GetSharedStatistics()->FindPlayerStats(owner);
        return stats != nullptr ? stats->GetMilitaryPoints().FindById(entity) : nullptr;
    }
    AIStatsMilitaryPoint* EnemyKeep() const { return PointOf(kEnemy, m_enemyKeep); }
    // The only task of the host's list, null when none.
    AICombatTask* OnlyTask() const
    {
        const auto& tasks = m_host->GetTasks();
        // Two or more tasks, or one of another kind, also give null, so a non-null result proves
        // that nothing else was filed. The list owns the task: fetch it again after a Think that
        // may have ended it.
        return tasks.size() == 1 ? dynamic_cast<AICombatTask*>(tasks.front().task.get()) : nullptr;
    }

    testsupport::SampleBlueprints m_blueprints{SampleData()};
    testsupport::TempFolder m_folder;
    EntityFactoryImp m_entities;
    SquadFactoryImp m_squads;
    std::unique_ptr<ModWorld> m_world;
    SentCommands m_commands;
    std::unique_ptr<AIPlayer> m_host;
    uint32_t m_keep = 0;
    uint32_t m_enemyKeep = 0;
};

TEST_F(CombatTaskTest, ASquadRalliesThenAdvancesOnTheEnemyPoint)
{
    // The line starts about 60 from its base and 140 from the enemy keep, so it is at neither
    // place when the task begins.
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    MakeLine(kEnemy, {96.0f, 0.0f, 4.0f});  // the keep's guard
    StartHost();
    ASSERT_NE(EnemyKeep(), nullptr);
    // The task finds its target in this list. With all score weights zero the entry scores its own
    // priority, 50, and a score above 0 is enough to be chosen.
    Registry().AddTarget(AISquadRegistry::MTARGET_Attack, EnemyKeep(), 50.0f);
    // Group 1, base priority 10. Both timeouts are 600 ticks, far beyond the 6 turns this test
    // runs after filing, so no change of state below can come from a timeout.
    m_host->AddTask(1, std::make_unique<AICombatTask>(
                           m_host.get(), 10.0f,
                           Style(AICombatTask::COMBAT_Attack, AICombatTask::RALLY_InBase, 600, 600),
                           AICombatScoreWeights{}));
    Think(1);
    AICombatTask* task = OnlyTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetStatus(), AITask::TS_Running);
    EXPECT_EQ(task->GetSquad(), Record(line));
    EXPECT_EQ(task->GetTarget(), EnemyKeep());
    // The launch is counted once the task has its squad and target, although the squad is still on
    // its way to the rally point.
    EXPECT_EQ(m_host->GetAttacksLaunched(), 1u);
    ASSERT_EQ(task->GetCurrentState(), AICombatTask::STATE_MoveToRally)
        << "the guard outguns one line: it gathers at the base first";
    EXPECT_EQ(task->GetRallyCode(), AICombatTask::RC_Found);
    EXPECT_EQ(task->GetRallyPosition().x, kBase.x);
    // A reference into the task, not a copy: the expectations at the end read the same object
    // after its content has changed. It holds only while this task stays in the host's list.
    const AITaskMoveState& move = task->GetMoveState();
    EXPECT_EQ(task->GetCurrentSubState(), &task->GetMoveState());
    EXPECT_EQ(move.destination.GetPosition().x, kBase.x) << "it walks to its base";
    EXPECT_TRUE(move.attackMove);
    EXPECT_EQ(move.mode, MOVE_AttackMoveWhenEngaged);
    EXPECT_EQ(move.targetRecord.Get(), EnemyKeep());
    // Four more turns at the same strength leave the squad rallying, so the advance below is due
    // to the changed ratio alone.
    Think(4);
    EXPECT_EQ(OnlyTask()->GetCurrentState(), AICombatTask::STATE_MoveToRally);

    // Any ratio will do now: it goes for the keep.
    m_host->GetMilitary().advanceRatingPercentage = 0.0f;
    Think(1);
    task = OnlyTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetCurrentState(), AICombatTask::STATE_MoveToTarget);
    EXPECT_TRUE(task->IsEngaging());
    EXPECT_TRUE(task->HasAdvanced());
    // While rallying the destination was a position; now it is an entity, so it is compared by
    // entity and not by coordinates.
    EXPECT_EQ(move.destination.GetEntity(), m_world->GetEntityFromID(m_enemyKeep))
        << "it marches on the enemy keep";
    EXPECT_EQ(move.mode, MOVE_AttackMoveInMelee);
    EXPECT_TRUE(move.attackMove);
}

TEST_F(CombatTaskTest, ADestroyedTargetEndsTheTask)
{
    MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    ASSERT_NE(EnemyKeep(), nullptr);
    Registry().AddTarget(AISquadRegistry::MTARGET_Attack, EnemyKeep(), 50.0f);
    m_host->AddTask(1, std::make_unique<AICombatTask>(
                           m_host.get(), 10.0f,
                           Style(AICombatTask::COMBAT_Attack, AICombatTask::RALLY_InBase, 600, 600),
                           AICombatScoreWeights{}));
    // Two turns start the task and enter its claims: an attacker on the point and an engagement in
    // the registry. Both are asserted first, or the empty results at the end would prove nothing.
    Think(2);
    ASSERT_NE(OnlyTask(), nullptr);
    ASSERT_EQ(OnlyTask()->GetStatus(), AITask::TS_Running);
    ASSERT_EQ(EnemyKeep()->GetAttackers().size(), 1u);
    ASSERT_EQ(Registry().GetEngagements().size(), 1u);

    // The keep is removed through the world alone. The test tells neither the task nor the
    // registry, so the host has to notice the loss in the turns that follow.
    ASSERT_TRUE(m_world->DeleteEntity(m_enemyKeep));
    Think(8);
    EXPECT_TRUE(m_host->GetTasks().empty()) << "the task ended with its target";
    EXPECT_EQ(Registry().GetEngagements().size(), 0u) << "its engagement was given back";
}

TEST_F(CombatTaskTest, ATaskWithoutTargetWaitsOutItsRallyTime)
{
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    AISquad* squad = Record(line);
    ASSERT_NE(squad, nullptr);
    // Driven here, not by the host's walk (whose shuffle would send it back to pending).
    AICombatTask task(m_host.get(),
                      Style(AICombatTask::COMBAT_Default, AICombatTask::RALLY_None, 30, 0), squad);
    // The task lives on the stack, outside the host's list, so a turn here is one SetTick and one
    // UpdateTask. With no rally point to walk to, it goes straight into the wait.
    task.HostTryStart(ResourceAmount());
    ASSERT_EQ(task.GetStatus(), AITask::TS_Running);
    EXPECT_EQ(task.GetCurrentState(), AICombatTask::STATE_WaitAtRally);
    EXPECT_EQ(task.GetRallyCode(), AICombatTask::RC_None);
    EXPECT_EQ(task.GetTarget(), nullptr);
    // UpdateTask returns 0 while the task goes on and 2 or more once it is done. From a start at
    // tick 108 the loop covers ticks 109 to 137, that is 1 to 29 ticks waited; tick 138 is the
    // 30th and ends the task.
    for (int tick = 1; tick < 30; ++tick)
    {
        m_world->SetTick(m_world->GetTick() + 1);
        ASSERT_EQ(task.UpdateTask(), 0) << "still waiting at " << tick;
    }
    m_world->SetTick(m_world->GetTick() + 1);
    EXPECT_GE(task.UpdateTask(), 2) << "done after its 30 ticks";

    // The registry's own tasks wait 0 ticks: done at their first update.
    AICombatTask registryTask(
        m_host.get(), Style(AICombatTask::COMBAT_Default, AICombatTask::RALLY_None, 0, 0), squad);
    registryTask.HostTryStart(ResourceAmount());
    // No tick passes between start and update: an elapsed time of 0 already satisfies a timeout of
    // 0.
    EXPECT_GE(registryTask.UpdateTask(), 2);
}

// Zero weights leave the priority as the whole score, which is why exact float comparison works.
// The values -3 and 120 show that the score is not clamped to a range such as 0 to 100.
TEST_F(CombatTaskTest, WithAllWeightsZeroAnEntryScoresItsPriority)
{
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    ASSERT_NE(EnemyKeep(), nullptr);
    AICombatTask task(m_host.get(), 1.0f, Style(AICombatTask::COMBAT_Attack, 0, 0, 0),
                      AICombatScoreWeights{});
    for (float priority : {7.5f, 0.0f, -3.0f, 120.0f})
    {
        SCOPED_TRACE(priority);
        EXPECT_EQ(task.ScoreCombatTarget(EnemyKeep(), priority, *Record(line), kBase, 0), priority);
    }
    // A null target scores 0 and not the 9 passed as its priority.
    EXPECT_EQ(task.ScoreCombatTarget(nullptr, 9.0f, *Record(line), kBase, 0), 0.0f);

    // Only an entry above 0 is chosen.
    Registry().AddTarget(AISquadRegistry::MTARGET_Attack, EnemyKeep(), 0.0f);
    AISquad* squad = nullptr;
    AIStatsMilitaryPoint* target = nullptr;
    EXPECT_FALSE(task.ChooseCombatSquadAndTarget(squad, target));
    // Clearing first removes the entry at 0, so the success below can only come from the one at
    // 0.5.
    Registry().ClearTargets(AISquadRegistry::MTARGET_Attack);
    Registry().AddTarget(AISquadRegistry::MTARGET_Attack, EnemyKeep(), 0.5f);
    EXPECT_TRUE(task.ChooseCombatSquadAndTarget(squad, target));
    EXPECT_EQ(squad, Record(line));
    EXPECT_EQ(target, EnemyKeep());
}

TEST_F(CombatTaskTest, ASquadWithAnotherCombatTargetInvalidatesTheTask)
{
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    // The host's own keep serves merely as a second point that differs from the enemy keep.
    AIStatsMilitaryPoint* own = PointOf(kHost, m_keep);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(EnemyKeep(), nullptr);
    struct Case
    {
        const char* name;
        // The target the squad is given after the task was built; null leaves the squad without
        // one.
        AIStatsMilitaryPoint* later;
        bool valid;
    };
    const Case cases[] = {
        {"the same target", EnemyKeep(), true},
        {"none", nullptr, true},
        {"another one", own, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AISquad* squad = Record(line);
        // The order matters: the task takes over the squad's target when it is constructed, so the
        // target is set first and changed afterwards, behind the task's back.
        squad->SetMilitaryTarget(EnemyKeep());
        AICombatTask task(m_host.get(), Style(AICombatTask::COMBAT_Default, 0, 0, 0), squad);
        ASSERT_EQ(task.GetTarget(), EnemyKeep()) << "the squad's target is the task's";
        squad->SetMilitaryTarget(c.later);
        // A squad without a target does not contradict its task; a different target does. That is
        // why null keeps the task valid.
        EXPECT_EQ(task.IsStillValid(), c.valid);
        // Lets the point go, so that the next case starts from a squad without a target.
        squad->ReleaseMilitaryTarget();
    }
}

TEST_F(CombatTaskTest, TheRallyPointOfEachKind)
{
    const Math::Vector3f barracks{-60.0f, 0.0f, 30.0f};
    // The barracks stand about 36 from the line (20 in x, 30 in z) and the keep 60, which makes
    // the barracks the nearer building in the reinforcement case.
    Spawn("ebps\\vendrake\\ember_barracks", kHost, barracks);
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    AISquad* squad = Record(line);
    AIStatsMilitaryPoint* own = PointOf(kHost, m_keep);
    ASSERT_NE(own, nullptr);
    squad->SetMilitaryTarget(EnemyKeep());
    const AICombatTask task(m_host.get(), Style(AICombatTask::COMBAT_Default, 0, 0, 0), squad);
    ASSERT_EQ(task.GetTarget(), EnemyKeep());
    // Asked of the support code and not written out, so the expectation does not depend on how
    // three members are turned into one position.
    const Math::Vector3f squadAt = AICombatSupport::GetSquadPosition(*squad);
    struct Case
    {
        const char* name;
        int32_t kind;
        bool defendOwnKeep;
        int32_t code;
        Math::Vector3f position;
    };
    // A marker value: when the answer is RC_None, the output argument must still hold what the
    // caller put there.
    const Math::Vector3f untouched{1.0f, 2.0f, 3.0f};
    const Case cases[] = {
        {"none", AICombatTask::RALLY_None, false, AICombatTask::RC_None, untouched},
        {"the base", AICombatTask::RALLY_InBase, false, AICombatTask::RC_Found, kBase},
        {"where it stands, safe", AICombatTask::RALLY_LastPosSafe, false, AICombatTask::RC_Found,
         squadAt},
        {"no defend target", AICombatTask::RALLY_NearDefendPoint, false, AICombatTask::RC_None,
         untouched},
        {"the defend target", AICombatTask::RALLY_NearDefendPoint, true, AICombatTask::RC_Found,
         kBase},
        {"no reinforcement target: the nearest own spawner", AICombatTask::RALLY_ReinforcePoint,
         false, AICombatTask::RC_Found, barracks},
        {"an unknown kind", 9, true, AICombatTask::RC_None, untouched},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty defend list; otherwise a target added for one case could
        // give a later one a rally point it should not have.
        Registry().ClearTargets(AISquadRegistry::MTARGET_Defend);
        if (c.defendOwnKeep)
        {
            Registry().AddTarget(AISquadRegistry::MTARGET_Defend, own, 20.0f);
        }
        Math::Vector3f position = untouched;
        // One task serves all kinds, as the kind is passed in here and the one in the task's own
        // style is not used.
        EXPECT_EQ(task.ComputeRallyPoint(c.kind, position), c.code);
        EXPECT_EQ(position, c.position);
    }
    squad->ReleaseMilitaryTarget();
}

TEST_F(CombatTaskTest, ThePointsAttackersCountOnlyAlliedTasksWithSquads)
{
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    AIStatsMilitaryPoint* keep = EnemyKeep();
    ASSERT_NE(keep, nullptr);
    AISquad* squad = Record(line);
    // Gives the waiting task its target. Without it nothing would stand against the keep, and the
    // counts below would be 0.
    squad->SetMilitaryTarget(keep);
    // Waiting at its rally point (it has none): engaging, not advanced.
    AICombatTask waiting(m_host.get(), Style(AICombatTask::COMBAT_Default, 0, 100, 0), squad);
    waiting.HostTryStart(ResourceAmount());
    ASSERT_EQ(waiting.GetCurrentState(), AICombatTask::STATE_WaitAtRally);
    // Not started: no squad, not on the point.
    AICombatTask idle(m_host.get(), 1.0f, Style(AICombatTask::COMBAT_Attack, 0, 0, 0),
                      AICombatScoreWeights{});

    // Raising the first flag makes no difference for the waiting task. The two checks after it
    // show the condition it is in: engaging, but not advanced.
    EXPECT_TRUE(IsAlliedCombatTask(&waiting, *m_host, false, false));
    EXPECT_TRUE(IsAlliedCombatTask(&waiting, *m_host, true, false));
    EXPECT_TRUE(waiting.IsEngaging());
    EXPECT_FALSE(waiting.HasAdvanced());
    EXPECT_FALSE(IsAlliedCombatTask(&idle, *m_host, false, false)) << "no squad";
    EXPECT_FALSE(IsAlliedCombatTask(nullptr, *m_host, false, false));
    // The list holds plain pointers to tasks it does not own, here one on the stack, so a task has
    // to be taken off before it dies, as ReleaseResources does further down.
    EXPECT_EQ(keep->GetAttackers(), (std::vector<AICombatTask*>{&waiting}));
    EXPECT_EQ(AICombatTargets::CountAlliedTasksOn(*m_host, *keep), 1);
    const AICombatTargets::EngagedCount engaged =
        AICombatTargets::CountEngagedTasksOn(*m_host, *keep);
    // One engaged task on the keep, so its squad is also the largest.
    EXPECT_EQ(engaged.count, 1);
    EXPECT_EQ(engaged.largestSquadId, line->GetID());
    EXPECT_EQ(AICombatTargets::CollectTargetingSquads(*m_host, *keep),
              (std::vector<AISquad*>{squad}));
    EXPECT_FALSE(AICombatTargets::IsAnyTaskAdvancedOn(*m_host, *keep));
    Registry().AddTarget(AISquadRegistry::MTARGET_Attack, keep, 50.0f);
    EXPECT_EQ(AICombatTargets::GetMaxAlliedTasksPerTarget(*m_host, AISquadRegistry::MTARGET_Attack),
              1);
    // SetUp's play area is 256 by 256, which gives about 362.04. The comparison is exact, so the
    // expected value needs the rounded factor 1.4142f; a more precise root of 2 would give another
    // float.
    EXPECT_EQ(AICombatTargets::GetMapDiagonal(*m_host), 1.4142f * 256.0f);

    waiting.ReleaseResources();
    EXPECT_TRUE(keep->GetAttackers().empty()) << "it let the point go";
    squad->ReleaseMilitaryTarget();
}

TEST_F(CombatTaskTest, AResumedWaitAtTheRallyPointContinuesTheRemainingWait)
{
    Squad* line = MakeLine(kHost, {-40.0f, 0.0f, 0.0f});
    StartHost();
    AISquad* squad = Record(line);
    const AICombatStyle style = Style(AICombatTask::COMBAT_Default, 0, 100, 0);
    auto first = std::make_unique<AICombatTask>(m_host.get(), style, squad);
    first->HostTryStart(ResourceAmount());
    ASSERT_EQ(first->GetCurrentState(), AICombatTask::STATE_WaitAtRally);
    const int32_t started = first->GetWaitStart();
    // Jumps 40 ticks at once without updating the task, well inside its wait of 100.
    m_world->SetTick(m_world->GetTick() + 40);
    first->ReleaseResources();  // sent back while waiting: the squad remembers the wait
    ASSERT_NE(squad->GetRememberedTaskInfo(), nullptr);

    // The new task gets nothing from the first one directly; what the squad remembers is the link
    // between them, so it must be the same squad.
    AICombatTask second(m_host.get(), style, squad);
    second.HostTryStart(ResourceAmount());
    EXPECT_EQ(second.GetCurrentState(), AICombatTask::STATE_WaitAtRally);
    EXPECT_EQ(second.GetWaitStart(), started);
    std::string text;
    second.AppendDebugText(text);
    // With the start tick unchanged, 40 of the 100 ticks are used up and 60 remain. A wait begun
    // anew would show 100.
    EXPECT_NE(text.find("(ticks 60)"), std::string::npos) << text;
}

TEST_F(CombatTaskTest, RequestCombatReadsEachMissingOrMistypedOptionAsZero)
{
    StartHost();
    // The options are script source, pasted into the call as they stand; style and weights are
    // what the filed task must then hold.
    struct Case
    {
        const char* options;
        AICombatStyle style;
        AICombatScoreWeights weights;
    };
    // Empty braces mean all zero. The second case passes strings, a boolean and a table where
    // numbers belong and must end up the same as the first, which passes no options at all.
    const Case cases[] = {
        {"{}", {}, {}},
        {"{combat_type = 'attack', rally_location = true, score_threat = 'x', score_inertia = {}}",
         {},
         {}},
        {"{combat_type = COMBAT_Defend, rally_location = RALLY_NearDefendPoint,"
         " timeout_ticks_at_rally = 30, timeout_ticks_at_target = 40, score_threat = 1.5,"
         " score_avoid_clumps_at_no_threat = 2, score_distance_to_squad = 3,"
         " score_distance_to_base = 4, score_inertia = 5}",
         {1, 3, 40, 30},
         {1.5f, 2.0f, 3.0f, 4.0f, 5.0f}},
    };
    Velloc& state = *m_host->GetState();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        // OnlyTask() wants exactly one task in the list, so the one filed by the previous case has
        // to go first.
        m_host->DeleteAllTasks();
        ASSERT_TRUE(state.RunString(
            (std::string("Request_Combat(AIPlayer_GetLocal(AI_GetPlayerID()), 7, 12.5, ") +
             c.options + ")")
                .c_str(),
            false))
            << state.GetLastError();
        // No turn has passed since the request, so the task is seen just as the script filed it.
        const AICombatTask* task = OnlyTask();
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(m_host->GetTasks().front().group, 7u);
        EXPECT_EQ(task->GetBasePriority(), 12.5f);
        EXPECT_EQ(task->GetStyle().combatType, c.style.combatType);
        EXPECT_EQ(task->GetStyle().rallyLocation, c.style.rallyLocation);
        EXPECT_EQ(task->GetStyle().timeoutTicksAtTarget, c.style.timeoutTicksAtTarget);
        EXPECT_EQ(task->GetStyle().timeoutTicksAtRally, c.style.timeoutTicksAtRally);
        EXPECT_EQ(task->GetWeights().threat, c.weights.threat);
        EXPECT_EQ(task->GetWeights().avoidClumpsAtNoThreat, c.weights.avoidClumpsAtNoThreat);
        EXPECT_EQ(task->GetWeights().distanceToSquad, c.weights.distanceToSquad);
        EXPECT_EQ(task->GetWeights().distanceToBase, c.weights.distanceToBase);
        EXPECT_EQ(task->GetWeights().inertia, c.weights.inertia);
    }
    m_host->DeleteAllTasks();
    // 0/0 yields a value that is not a number. Unlike a value of the wrong type it is not read as
    // zero: the whole call fails, and the empty list below shows that no task was filed.
    EXPECT_FALSE(state.RunString(
        "Request_Combat(AIPlayer_GetLocal(AI_GetPlayerID()), 7, 1, {score_threat = 0/0})", false))
        << "a score that is no number";
    EXPECT_TRUE(m_host->GetTasks().empty());
}

TEST_F(CombatTaskTest, TheAttackShareCountsTheSquadsOfAttackingAndDefendingTasks)
{
    std::vector<Squad*> lines;
    for (int i = 0; i < 5; ++i)
    {
        lines.push_back(MakeLine(kHost, {-40.0f, 0.0f, 10.0f * static_cast<float>(i)}));
    }
    StartHost();
    Velloc& state = *m_host->GetState();
    // The script's answer travels through the global "share". The value starts at -1, which no
    // share can be, so a read that fails cannot pass for an expected 0.
    const auto share = [&state]()
    {
        EXPECT_TRUE(state.RunString(
            "share = AIPlayer_GetAttackPercentage(AIPlayer_GetLocal(AI_GetPlayerID()))", false));
        double value = -1.0;
        EXPECT_TRUE(state.GetNumber("share", value));
        return value;
    };
    EXPECT_EQ(share(), 0.0) << "no combat task";
    // Hands the squad over directly and never starts the task or lets the host think, so the share
    // checked here depends on which tasks hold squads, not on which are running.
    const auto file = [this](int32_t type, Squad* line)
    {
        auto task = std::make_unique<AICombatTask>(m_host.get(), 1.0f, Style(type, 0, 0, 0),
                                                   AICombatScoreWeights{});
        task->AcquireSquad(line != nullptr ? Record(line) : nullptr);
        m_host->AddTask(1, std::move(task));
    };
    file(AICombatTask::COMBAT_Default, lines[4]);
    EXPECT_EQ(share(), 0.0) << "only a default-style task with its squad";
    file(AICombatTask::COMBAT_Defend, lines[0]);
    EXPECT_EQ(share(), 0.0) << "only defending";
    for (int i = 1; i <= 3; ++i)
    {
        file(AICombatTask::COMBAT_Attack, lines[static_cast<size_t>(i)]);
    }
    file(AICombatTask::COMBAT_Attack, nullptr);  // no squad: counts nothing
    // 3 / (3 + 1) = 0.75. If the squad of the default-style task counted in the total as well, the
    // result would be 3 / 5 = 0.6.
    EXPECT_EQ(share(), 0.75) << "3 attacking squads and 1 defending";
}

// The sample scripts on the sample match: the computer players file attacks once they have the
// squads, the tasks take squads and march on the enemy's points, and the squads end up fighting.
TEST(CombatTaskSkirmish, TheSampleArmiesMarchAndFight)
{
    testsupport::AISkirmish skirmish(SampleData(), testsupport::AISkirmish::Options{});
    ASSERT_NE(skirmish.GetWorld(), nullptr);
    // Tasks come and go during the match, so each flag stays set once a frame has shown the state.
    // Looking only after the last frame could miss both.
    bool advanced = false;
    bool fought = false;
    for (int frame = 0; frame < 700; ++frame)
    {
        skirmish.Step();
        for (const auto& host : skirmish.GetHosts())
        {
            for (const AIPlayer::TaskEntry& entry : host->GetTasks())
            {
                // The list holds its tasks by their base type; the cast gives null for kinds other
                // than the combat task, and those are skipped.
                const auto* task = dynamic_cast<const AICombatTask*>(entry.task.get());
                if (task == nullptr || task->GetStatus() != AITask::TS_Running)
                {
                    continue;
                }
                advanced = advanced || task->GetCurrentState() == AICombatTask::STATE_MoveToTarget;
                fought = fought || task->GetCurrentState() == AICombatTask::STATE_Combat;
            }
        }
    }
    uint32_t attacks = 0;
    for (const auto& host : skirmish.GetHosts())
    {
        // Checked after the whole run, so that a host disabled in any earlier frame still shows
        // up, provided it stays disabled.
        EXPECT_TRUE(host->IsEnabled()) << "no script failed";
        attacks += host->GetAttacksLaunched();
    }
    // The sum runs over all hosts: one attack by one of them is enough.
    EXPECT_GT(attacks, 0u);
    EXPECT_TRUE(advanced) << "a squad marched on an enemy point";
    EXPECT_TRUE(fought) << "and a combat task fought";
}
}  // namespace
