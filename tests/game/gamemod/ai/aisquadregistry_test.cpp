// The computer player's squads: an AI squad for every own squad its statistics know, found by
// squad id; a squad lost while a task holds it stays until the task lets it go; handles that a
// script or a target list keep go stale with the record. A resource given back remembers the
// task that had not ended, and a lock holds it without a task.

#include <gtest/gtest.h>

#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
constexpr uint32_t kHost = Player::Base_PlayerID;
constexpr uint32_t kOther = Player::Base_PlayerID + 1;

// The proxy hands its commands over by unique_ptr, so each one is destroyed as this call returns
// and nothing ordered in these tests reaches the world.
class NullSubmitter final : public CommandInterface
{
public:
    void DoCommand(std::unique_ptr<WorldCommand>) override {}
};

// A task that never runs; Step on its empty table ends it (result 3).
class IdleTask final : public AITask
{
public:
    // It has no computer player behind it: the tests acquire and release records with it directly
    // and file it nowhere.
    IdleTask() : AITask(nullptr, 1.0f) {}
    int32_t GetInitialState() const override { return 1; }
    int32_t GetTaskType() const override { return TASK_Combat; }
    const char* GetTypeName() const override { return "IdleTask"; }
    int32_t TryStart(const ResourceAmount&) override { return SC_NotNow; }
    bool IsStillValid() override { return true; }
};

// Makes a spawned squad for the owner. Members stand one unit apart along x and are alive and
// spawned before they join. With members 0 the loop is skipped and the squad stays empty, a case
// the registry must pass over.
Squad* MakeSquad(ModWorld& world, uint32_t owner, int members)
{
    Squad* squad = world.CreateSquad(nullptr, owner);
    for (int i = 0; i < members; ++i)
    {
        const Math::Vector3f at{static_cast<float>(i), 0.0f, 3.0f};
        Entity* entity = world.CreateEntity(nullptr, owner, at);
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, at);
        squad->AddEntity(*entity);
    }
    return squad;
}

class SquadRegistryTest : public ::testing::Test
{
protected:
    // The world takes ownership of both players, so host is a borrowed pointer. It has to be set
    // before the proxy and the statistics are built, since both are made from it.
    SquadRegistryTest()
    {
        EXPECT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kHost)));
        EXPECT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kOther)));
        host = static_cast<ModPlayer*>(world.GetPlayerFromID(kHost));
        proxy = std::make_unique<CommandProxy>(host, submitter);
        own = std::make_unique<AIPlayerStats>(world, *host);
    }

    // Members are destroyed in reverse order, so the statistics and the proxy go before the
    // submitter and the world they were built on.
    ModWorld world;
    NullSubmitter submitter;
    ModPlayer* host = nullptr;
    std::unique_ptr<CommandProxy> proxy;
    std::unique_ptr<AIPlayerStats> own;
};

// The registry reads the statistics and not the world, so a change in the world shows only after
// own->Update() followed by registry.Update(), in that order.
TEST_F(SquadRegistryTest, MakesASquadForEachOwnSquadAndDropsLostFreeOnes)
{
    Squad* held = MakeSquad(world, kHost, 2);
    Squad* lost = MakeSquad(world, kHost, 1);
    Squad* foreign = MakeSquad(world, kOther, 1);
    MakeSquad(world, kHost, 0);  // no members: none
    own->Update();
    AISquadRegistry registry(nullptr, proxy.get());
    registry.Update(*own);
    // The second update must find the existing records by squad id instead of making new ones: the
    // count stays at 2 while each record's own update count reaches 2.
    registry.Update(*own);
    ASSERT_EQ(registry.GetSquads().GetCount(), 2u) << "made once";
    AISquad* heldRecord = registry.FindBySquadID(held->GetID());
    AISquad* lostRecord = registry.FindBySquadID(lost->GetID());
    ASSERT_NE(heldRecord, nullptr);
    ASSERT_NE(lostRecord, nullptr);
    EXPECT_EQ(registry.FindBySquadID(foreign->GetID()), nullptr);
    EXPECT_EQ(heldRecord->GetSquad(), held);
    EXPECT_EQ(heldRecord->GetStats(), own->GetSquads().FindById(held->GetID()));
    EXPECT_EQ(heldRecord->GetType(), AIObject::AIOT_Squad);
    EXPECT_EQ(heldRecord->GetUpdateCount(), 2u);
    EXPECT_EQ(heldRecord->GetTaskEligibility(), 0);

    // A script's handle and a target list's reference of the squad about to go.
    const auto handle = VeskHandleTable<AISquad>::Instance().Get(lostRecord);
    // Taken while the record still lives. Once the registry drops the record, the reference has to
    // answer null rather than keep the old pointer.
    AIObjectRef<AISquad> reference(lostRecord);

    // Both pass to another player; a task holds one of them.
    IdleTask task;
    // Holding takes the record off the available list, which leaves 1 of the 2, and changes its
    // eligibility from 0.
    heldRecord->Acquire(&task);
    EXPECT_EQ(registry.GetSquads().GetAvailable().size(), 1u);
    EXPECT_NE(heldRecord->GetTaskEligibility(), 0);
    // Here lost means lost to the host: both squads live on in the world under the other player,
    // but the host's statistics no longer list them.
    world.ChangeSquadOwner(*held, kOther);
    world.ChangeSquadOwner(*lost, kOther);
    own->Update();
    registry.Update(*own);
    EXPECT_EQ(heldRecord->GetSquad(), nullptr) << "invalid records answer null";
    // The held record may still be used here. The pointer lostRecord may not, as its record is
    // gone, so that squad is asked for by id, reference and handle.
    EXPECT_EQ(registry.FindBySquadID(held->GetID()), heldRecord) << "held: kept";
    EXPECT_EQ(registry.FindBySquadID(lost->GetID()), nullptr);
    EXPECT_EQ(reference.Get(), nullptr);
    AISquad* found = nullptr;
    EXPECT_FALSE(VeskHandleTable<AISquad>::Instance().Find(handle, found))
        << "the script's handle finds nothing, never freed memory";

    // The record was kept because a task held it. Given back and then updated, it is both free and
    // lost, so the registry drops it and heldRecord must not be used afterwards.
    heldRecord->Release();
    registry.Update(*own);
    EXPECT_EQ(registry.GetSquads().GetCount(), 0u);
    EXPECT_TRUE(registry.GetCandidates().empty());
    EXPECT_TRUE(registry.StartIdleCombatTasks().empty());
}

// What a release remembers depends on whether the task had ended by then, so one record is given
// back by a task that was not stepped and then by one that was.
TEST_F(SquadRegistryTest, AReleasedSquadRemembersAnUnfinishedTaskOnly)
{
    Squad* squad = MakeSquad(world, kHost, 1);
    own->Update();
    AISquadRegistry registry(nullptr, proxy.get());
    registry.Update(*own);
    AISquad* record = registry.FindBySquadID(squad->GetID());
    ASSERT_NE(record, nullptr);

    IdleTask running;
    record->Acquire(&running);
    EXPECT_EQ(record->GetTask(), &running);
    record->Release();
    ASSERT_NE(record->GetRememberedTaskInfo(), nullptr) << "given back before its end";
    EXPECT_EQ(record->GetRememberedTaskInfo()->GetTaskType(), AITask::TASK_Combat);
    EXPECT_EQ(record->GetTask(), nullptr);

    // Stepping the empty table gives SR_Done, which marks this task as ended. Its release also
    // wipes what the record remembered of the running task.
    IdleTask ended;
    EXPECT_EQ(ended.Step(), AITaskState::SR_Done);
    record->Acquire(&ended);
    record->Release();
    EXPECT_EQ(record->GetRememberedTaskInfo(), nullptr) << "an ended task is not remembered";

    // A script's lock holds it without a task; releasing frees it for tasks again.
    record->Lock();
    EXPECT_TRUE(record->IsLocked());
    EXPECT_TRUE(record->IsHeld());
    EXPECT_TRUE(registry.GetSquads().GetAvailable().empty());
    // Locks are not counted: one Release undoes both calls.
    record->Lock();
    record->Release();
    EXPECT_FALSE(record->IsLocked());
    EXPECT_EQ(registry.GetSquads().GetAvailable().size(), 1u) << "listed once";
    // Releasing a free record must not add it to the available list a second time.
    record->Release();
    EXPECT_EQ(registry.GetSquads().GetAvailable().size(), 1u) << "a free resource stays so";
}

TEST_F(SquadRegistryTest, AggressionBoundsTheRollsDrawnFromTheHostsGenerator)
{
    Squad* squad = MakeSquad(world, kHost, 1);
    own->Update();
    // This local player hides the fixture's host. The registry gets it so that its squads draw
    // from a generator whose index the test can read.
    AIPlayer host;
    AISquadRegistry registry(&host, proxy.get());
    registry.Update(*own);
    AISquad* record = registry.FindBySquadID(squad->GetID());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetAggression(), 0.5f);
    struct Case
    {
        float set;
        float stored;
        // Whether setting the value draws new rolls, which happens when the stored value changes.
        bool redrawn;
        float low;  // both rolls within [low, high]
        float high;
    };
    // The order of the rows matters, as each starts from the value the row before left: -3 is
    // clamped to 0, which is already stored, so nothing is drawn. The bounds fit max(0, 2a - 1)
    // and min(1, 2a); for 0.75 that is 0.5 to 1.
    const Case cases[] = {
        {0.0f, 0.0f, true, 0.0f, 0.0f},   {-3.0f, 0.0f, false, 0.0f, 0.0f},
        {2.0f, 1.0f, true, 1.0f, 1.0f},   {1.0f, 1.0f, false, 1.0f, 1.0f},
        {0.75f, 0.75f, true, 0.5f, 1.0f}, {0.25f, 0.25f, true, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // The generator's index moves on with every draw, so the difference taken below counts the
        // draws of this one call.
        const uint32_t draws = host.GetRandom().GetIndex();
        record->SetAggression(c.set);
        EXPECT_EQ(record->GetAggression(), c.stored);
        EXPECT_EQ(host.GetRandom().GetIndex() - draws, c.redrawn ? 2u : 0u)
            << "fallback, then retreat; none when unchanged";
        for (const float roll : {record->GetFallbackRoll(), record->GetRetreatRoll()})
        {
            EXPECT_GE(roll, c.low);
            EXPECT_LE(roll, c.high);
        }
    }
}
}  // namespace
