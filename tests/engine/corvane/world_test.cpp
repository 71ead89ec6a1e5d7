/*
 * Checks the world's rules through TestWorld, whose overridden hooks log their calls and whose
 * players record the commands they receive. Most tests drive the world through its public calls
 * and then compare the log, the id lists or the players' values with exact expectations, so the
 * order of calls is tested along with their results. Others compare whole-world checksums to show
 * that a piece of state takes part in synchronisation. The last one changes the processor's
 * floating-point control state and expects a step to put it back.
 */
#include "engine/corvane/world.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/testworld.h"
#include "engine/corvane/tracecapture.h"
#include "engine/corvane/worldcommand.h"
#include "engine/platform/fpu.h"
#include "engine/util/crc/crcblock.h"

namespace
{
using corvanetest::kAddValue;
using corvanetest::kSetValue;
using corvanetest::MakePlayerCommand;
using corvanetest::TestPlayer;
using corvanetest::TestWorld;
using corvanetest::TraceCapture;

// The lowest valid player id; the expected log lines below rely on its being 1000.
constexpr uint32_t kFirst = Player::Base_PlayerID;

uint32_t Checksum(const World& world)
{
    CRCBlock block;
    world.GetSyncToken(block);
    return block.GetCRCValue();
}

TEST(WorldTest, IsTheCurrentWorldWhileItExists)
{
    {
        // The inner scope destroys the world before the second check, which expects its destructor
        // to have cleared the global pointer.
        TestWorld world;
        EXPECT_EQ(g_World, &world);
    }
    EXPECT_EQ(g_World, nullptr);
}

TEST(WorldTest, PlayersAreKeptInIdOrderAndRefusedOutsideTheValidIds)
{
    TestWorld world;
    EXPECT_TRUE(world.AddPlayer(std::make_unique<TestPlayer>(kFirst + 5)));
    EXPECT_TRUE(world.AddPlayer(std::make_unique<TestPlayer>(kFirst)));
    EXPECT_TRUE(world.AddPlayer(std::make_unique<TestPlayer>(kFirst + 126)));
    EXPECT_TRUE(world.AddPlayer(std::make_unique<TestPlayer>(kFirst + 2)));
    // One id for each kind of refusal: already taken, one below the range, one above it, and the
    // invalid id. Valid ids therefore run from kFirst to kFirst + 126.
    for (uint32_t refused : {kFirst + 2, kFirst - 1, kFirst + 127, Player::InvalidID})
    {
        EXPECT_FALSE(world.AddPlayer(std::make_unique<TestPlayer>(refused))) << refused;
    }
    EXPECT_FALSE(world.AddPlayer(nullptr));

    std::vector<uint32_t> ids;
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        ids.push_back(world.GetPlayerAt(i)->GetID());
    }
    // Added as 5, 0, 126, 2 but listed in ascending order, so a position in the list is not the
    // order of joining.
    EXPECT_EQ(ids, (std::vector<uint32_t>{kFirst, kFirst + 2, kFirst + 5, kFirst + 126}));
    // Four players occupy the positions 0 to 3; a position past the end gives null, as does an
    // unknown id below.
    EXPECT_EQ(world.GetPlayerAt(4), nullptr);
    EXPECT_EQ(world.GetPlayerFromID(kFirst + 3), nullptr);

    EXPECT_TRUE(world.RmvPlayer(kFirst + 2));
    EXPECT_FALSE(world.RmvPlayer(kFirst + 2));
    EXPECT_EQ(world.GetPlayerCount(), 3u);
    // The log keeps the order of the calls and holds successful ones alone: the five refused
    // additions and the second removal called no hook.
    EXPECT_EQ(world.log,
              (std::vector<std::string>{"OnAddPlayer 1005", "OnAddPlayer 1000", "OnAddPlayer 1126",
                                        "OnAddPlayer 1002", "OnRmvPlayer 1002"}));
}

TEST(WorldTest, DoCommandHandsTheCommandToEachKnownReceiverInOrder)
{
    TestWorld world(3);
    // The helper already addresses the command to kFirst, so the receivers added below come after
    // that player.
    auto command = MakePlayerCommand(kAddValue, kFirst, 5);
    command->AddReceiver(WorldCommandReceiver::RT_Player, kFirst + 9);  // unknown: skipped
    command->AddReceiver(WorldCommandReceiver::RT_Entity, kFirst + 1);  // no entities yet
    command->AddReceiver(WorldCommandReceiver::RT_Player, kFirst + 2);
    world.DoCommand(*command);
    EXPECT_EQ(world.GetTestPlayer(kFirst)->value, 5);
    // This player's id was in the command, but as an entity receiver; the type decides where an id
    // is looked up, so the value stays 0.
    EXPECT_EQ(world.GetTestPlayer(kFirst + 1)->value, 0);
    EXPECT_EQ(world.GetTestPlayer(kFirst + 2)->value, 5);

    world.DoCommand(*MakePlayerCommand(kSetValue, kFirst, -2));
    EXPECT_EQ(world.GetTestPlayer(kFirst)->value, -2);
    // Each command arrived exactly once and in the order of issue.
    EXPECT_EQ(world.GetTestPlayer(kFirst)->received, (std::vector<uint32_t>{kAddValue, kSetValue}));
    EXPECT_EQ(world.GetReceiverFromID(WorldCommandReceiver::RT_Squad, kFirst), nullptr);
}

// The step runs the game world's hook before the tick advances, and reports game over once,
// at the end of the step in which it was set.
TEST(WorldTest, SimulateRunsTheHookThenAdvancesTheTickAndReportsGameOverOnce)
{
    TestWorld world;
    world.UnLockRandom();
    EXPECT_TRUE(world.IsNewGame());
    world.Simulate();
    EXPECT_EQ(world.GetTick(), 1u);
    EXPECT_FALSE(world.IsNewGame());
    // Set between steps, while the tick is 1. The next step logs its hook with 1, advances, and
    // then reports game over with 2; the step after it logs no second report.
    world.SetGameOver();
    world.Simulate();
    world.Simulate();
    EXPECT_EQ(world.log, (std::vector<std::string>{"OnSimulate 0", "OnSimulate 1", "OnGameOver 2",
                                                   "OnSimulate 2"}));
}

TEST(WorldTest, TheStartAndEndPhasesRunTheirHooksInOrder)
{
    TestWorld world;
    // A false result from the first hook is passed back to the caller, yet the remaining start
    // hooks are still expected to run.
    world.simulatePreResult = false;
    EXPECT_FALSE(world.SimulatePre(true));
    world.SimulatePost(true);
    EXPECT_EQ(world.log,
              (std::vector<std::string>{"OnSimulatePre new", "OnSimulatePrePostEntities",
                                        "OnSimulatePreEnd new", "OnSimulatePost ended"}));
}

// A player lists the squads it owns in the order they joined: made for it, passed to it; a
// squad passed on or deleted leaves the list, one made for nobody joins none.
TEST(WorldTest, PlayersListTheSquadsTheyOwnInTheOrderTheyJoined)
{
    TestWorld world;
    ASSERT_TRUE(world.AddPlayer(std::make_unique<TestPlayer>(kFirst)));
    ASSERT_TRUE(world.AddPlayer(std::make_unique<TestPlayer>(kFirst + 1)));
    Player& first = *world.GetPlayerFromID(kFirst);
    Player& second = *world.GetPlayerFromID(kFirst + 1);
    Squad* a = world.CreateSquad(nullptr, kFirst);
    Squad* b = world.CreateSquad(nullptr, kFirst + 1);
    Squad* c = world.CreateSquad(nullptr, kFirst);
    Squad* none = world.CreateSquad(nullptr, Player::InvalidID);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr && none != nullptr);
    using Ids = std::vector<uint32_t>;
    EXPECT_EQ(first.GetSquads(), (Ids{a->GetID(), c->GetID()}));
    EXPECT_EQ(second.GetSquads(), Ids{b->GetID()});

    // A squad passed on joins at the end of the new owner's list, behind c, although it was made
    // before c.
    world.ChangeSquadOwner(*b, kFirst);
    EXPECT_EQ(b->GetOwnerID(), kFirst);
    EXPECT_EQ(first.GetSquads(), (Ids{a->GetID(), c->GetID(), b->GetID()}));
    EXPECT_TRUE(second.GetSquads().empty());
    world.ChangeSquadOwner(*none, kFirst + 1);
    // Passing a squad to the invalid id takes it off its owner's list without adding it to
    // another.
    world.ChangeSquadOwner(*a, Player::InvalidID);
    EXPECT_EQ(first.GetSquads(), (Ids{c->GetID(), b->GetID()}));
    EXPECT_EQ(second.GetSquads(), Ids{none->GetID()});

    EXPECT_TRUE(world.DeleteSquad(c->GetID()));
    EXPECT_EQ(first.GetSquads(), Ids{b->GetID()});
    // Listing is by owner id: a squad of another owner is refused, a listed one not listed twice.
    EXPECT_FALSE(first.AddSquad(*none));
    EXPECT_FALSE(first.AddSquad(*b));
    EXPECT_FALSE(second.RemoveSquad(*b));
    // The teardown takes the squads with the lists emptied first.
    world.DestroyWorld();
    // The player objects outlive DestroyWorld, so the references taken at the start can still be
    // read here.
    EXPECT_TRUE(first.GetSquads().empty());
    EXPECT_EQ(world.GetSquadCount(), 0u);
}

TEST(WorldTest, TheTokenFollowsPlayerStateAndTheStream)
{
    TestWorld a(2);
    TestWorld b(2);
    EXPECT_EQ(Checksum(a), Checksum(b));
    b.GetTestPlayer(kFirst + 1)->value = 1;
    EXPECT_NE(Checksum(a), Checksum(b));
    // Undoes the first difference, so that the mismatch checked next cannot come from the value.
    b.GetTestPlayer(kFirst + 1)->value = 0;
    b.UnLockRandom();
    b.GetRand(FourLetterID("TEST"));
    EXPECT_NE(Checksum(a), Checksum(b));
    // A new world is needed because b's random stream has moved on; c differs from the untouched a
    // just by the killed player.
    TestWorld c(2);
    c.GetTestPlayer(kFirst)->KillPlayer(3);
    EXPECT_TRUE(c.GetTestPlayer(kFirst)->IsKilled());
    EXPECT_NE(Checksum(a), Checksum(c));
}

TEST(WorldTest, AStepRestoresAChangedFloatingPointState)
{
    TestWorld world;
    world.UnLockRandom();
    const Plat::Fpu::State wanted = Plat::Fpu::Wanted();
    // Starts from the wanted state, so the rounding mode changed on the next line is the one
    // difference the step has to find.
    Plat::Fpu::Write(wanted);
    _mm_setcsr((wanted.mxcsr & ~0x6000u) | 0x6000u);  // round toward zero
    // Has to exist before the step, as it collects the trace lines written during its lifetime.
    TraceCapture trace;
    world.Simulate();
    // The mask leaves out the low six bits of the register, the sticky exception flags, which
    // ordinary arithmetic in the step may set. Rounding, exception masks and denormal handling are
    // compared.
    EXPECT_EQ(Plat::Fpu::Read().mxcsr & 0xFFC0u, wanted.mxcsr & 0xFFC0u);
    // The message counts steps from 1, so the step that starts at tick 0 is step 1.
    EXPECT_EQ(trace.Count("SIM -- Floating-point state was changed before step 1; restored"), 1u);
}
}  // namespace
