// The game's world: footprint sizes, the cheat gate, relationships, the step's order, game
// over, and the game world's sections of the sync token.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/command/flagdata.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terraindata.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/objectivemanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/triggerdcaaction.h"
#include "game/gamemod/simulation/animator/entityanimator.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/squadreinforceproductionitem.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/scopedfamilies.h"
#include "game/gamemod/simulation/states/modcommandprioritizer.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemod/simulation/states/squadstateworship.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/testblueprints.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TraceLines;

// A player that counts the commands it carries out.
struct CountingPlayer : Player
{
    using Player::Player;
    // Counting is the whole effect, so a test can tell a command that DoCommand delivered from one
    // it dropped. The return value reports success to the caller.
    bool AcceptCommand(const WorldCommand&) override
    {
        ++accepted;
        return true;
    }
    // The count is never reset: a test that sends several commands to the same player must compare
    // running totals.
    int accepted = 0;
};

// An entity move state that takes CMD_Move only.
struct MoveOnlyState : ModEntityState
{
    // The state registers under ESID_Move, which is the id the prioritizer test later passes to
    // QIState to find this same object.
    explicit MoveOnlyState(EntityController& controller)
        : ModEntityState(controller, ESID_Move, "StateMove")
    {
    }
    bool AcceptsCommand(const WorldCommand* command) const override
    {
        // The null test comes first because the id is read through the pointer; a null command
        // counts as not accepted.
        return command != nullptr && command->GetCommandID() == CMD_Move;
    }
};

// Supplies the setup that a ModWorld reads while it is being constructed. Tests build their worlds
// inside the test body, so the setup is installed before the first world exists and stays
// installed until the last one is gone.
class ModWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_setup.Reset();
        // The constructed world takes its random seed from here; the construction test expects
        // 1234 back from GetRandomSeed.
        m_setup.SetRandomSeed(1234);
        ModSetup::SetInstance(&m_setup);
    }
    // Worlds are locals of the test bodies and have been destroyed by now. Clearing the pointer
    // keeps the next test from seeing a setup that dies with this fixture.
    void TearDown() override { ModSetup::SetInstance(nullptr); }

    // SetInstance receives the address of this member, so it must outlive each use of the
    // singleton. Tests change it through SetGameType before they build a world.
    ModSetup m_setup;
};

// A plain TEST is enough here, since the size is computed by a static function that needs neither
// a setup nor a world.
TEST(ModWorldSizes, PathfindingSizeIsOddAndCapped)
{
    struct Case
    {
        float radius;
        int32_t size;
    };
    // The in-range values fit the smallest odd number not below twice the radius: 1.45 gives 2.9
    // and so 3, 2.5 gives exactly 5, 3.4 gives 6.8 and so 7, and 1.0 gives 2 and so 3. A radius of
    // 10 would need 21 but is capped at 7, and a negative radius falls back to 1.
    const Case cases[] = {{0.0f, 1},  {1.45f, 3}, {2.5f, 5}, {3.4f, 7},
                          {10.0f, 7}, {-1.0f, 1}, {0.5f, 1}, {1.0f, 3}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ModWorld::ComputePathfindingSize(c.radius), c.size) << c.radius;
    }
}

TEST_F(ModWorldTest, ConstructionSeedsTheStreamAndSetsTheInstance)
{
    // Checked before the block so that the second null check, after it, proves the destructor
    // cleared the instance rather than that it was never set.
    EXPECT_EQ(ModWorld::Instance(), nullptr);
    {
        ModWorld world;
        EXPECT_EQ(ModWorld::Instance(), &world);
        EXPECT_EQ(world.GetRandomSeed(), 1234u);
        EXPECT_TRUE(world.IsNewGame());
        // Whether a game is new follows from the tick, so moving the tick forward is enough to
        // stand for a loaded game.
        world.SetTick(1000);  // a loaded game
        EXPECT_FALSE(world.IsNewGame());
    }
    EXPECT_EQ(ModWorld::Instance(), nullptr);
}

TEST_F(ModWorldTest, ConstructionInstallsThePrioritizersAndResetsActionHandles)
{
    ModWorld world;
    EXPECT_TRUE(world.GetActions().IsCurrent());
    // Take returns the current handle and then advances, so two calls on a fresh world must give 0
    // and 1. A counter carried over from an earlier world would start higher.
    EXPECT_EQ(world.GetActions().GetHandleCounter().Take(), 0);
    EXPECT_EQ(world.GetActions().GetHandleCounter().Take(), 1);

    // A null blueprint suffices, because the test needs just an entity with a controller and no
    // extensions.
    Entity* entity = world.CreateEntity(nullptr, Player::Base_PlayerID, {});
    Squad* squad = world.CreateSquad(nullptr, Player::Base_PlayerID);
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(squad, nullptr);
    // The test installs no prioritizer itself, so finding the shared instance on a newly made
    // entity shows that building the world set it up for the controllers it creates. The squad
    // check below covers the separate squad prioritizer.
    EXPECT_EQ(entity->GetController()->GetStateProcessor().GetPrioritizer(),
              &ModCommandPrioritizer::Instance());
    EXPECT_EQ(squad->GetController()->GetStateProcessor().GetPrioritizer(),
              &ModSquadCommandPrioritizer::Instance());

    // The entity's state that accepts a command takes it; a command no state accepts starts none.
    ModCommandPrioritizer& prioritizer = ModCommandPrioritizer::Instance();
    EntityController& controller = *entity->GetController();
    // No pointer to the state is kept here; the expectation below finds it again through its id.
    controller.AddState(new MoveOnlyState(controller), true);
    const WorldCommand move(CMD_Move, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    const WorldCommand other(CMD_Face, WorldCommand::PT_Immediate, Player::Base_PlayerID);
    EXPECT_EQ(prioritizer.SelectState(controller, move), controller.QIState(ESID_Move));
    EXPECT_EQ(prioritizer.SelectState(controller, other), nullptr);
}

// Traces the checksum through a missing database, an empty one, an unchanged reload, a changed
// flag and an added name. The function is static, so no world is built. The first expectation has
// to stand before the first Load, as that is the one point where no database exists.
TEST(ModWorldPassability, ChecksumFollowsTheNamesAndFlags)
{
    EXPECT_EQ(ModWorld::ComputePassabilityCRC(), 0u);  // no database
    testsupport::BlueprintFolder blueprints;
    ASSERT_TRUE(blueprints.Load());
    EXPECT_EQ(ModWorld::ComputePassabilityCRC(), 0u);  // no passability blueprints

    blueprints.Write("passability/infantry.attr", "passability_bag = { land = true }\n");
    blueprints.Write("passability/tank.attr",
                     "passability_bag = { land = true, heavy_crushing = true }\n");
    // Files written to the folder take effect with the next Load, so each group of writes is
    // followed by a reload before the checksum is taken again.
    ASSERT_TRUE(blueprints.Load());
    const uint32_t both = ModWorld::ComputePassabilityCRC();
    EXPECT_NE(both, 0u);
    // Loading unchanged files again must reproduce the value; otherwise the later inequalities
    // could come from the reload itself and would prove nothing about the content.
    ASSERT_TRUE(blueprints.Load());
    EXPECT_EQ(ModWorld::ComputePassabilityCRC(), both);

    // Rewrites the tank with the same name and the same number of set flags: heavy_crushing is
    // swapped for medium_crushing. Only which flag is set differs, so a checksum that merely
    // counted flags would stay equal and fail here.
    blueprints.Write("passability/tank.attr",
                     "passability_bag = { land = true, medium_crushing = true }\n");
    ASSERT_TRUE(blueprints.Load());
    const uint32_t flagChanged = ModWorld::ComputePassabilityCRC();
    EXPECT_NE(flagChanged, both);

    // Adds a third blueprint and leaves the other two as they are. The result is compared with the
    // value from the previous step, not with the first one.
    blueprints.Write("passability/walker.attr", "passability_bag = { jumper = true }\n");
    ASSERT_TRUE(blueprints.Load());
    EXPECT_NE(ModWorld::ComputePassabilityCRC(), flagChanged);
}

TEST_F(ModWorldTest, CreateModWorldIsTheProcessWorldAndMakesPlayers)
{
    std::unique_ptr<ModWorld> world = CreateModWorld(nullptr);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(ModWorld::Instance(), world.get());
    EXPECT_EQ(g_World, world.get());

    struct Case
    {
        uint32_t id;
        bool made;
    };
    // The accepted ids run from Base_PlayerID up to Base_PlayerID + kMaxPlayers - 1. The table
    // takes both ends of that range, the id just below it and the invalid id, for which the
    // factory must return null.
    const Case cases[] = {{Player::Base_PlayerID, true},
                          {Player::Base_PlayerID + Player::kMaxPlayers - 1, true},
                          {Player::Base_PlayerID - 1, false},
                          {Player::InvalidID, false}};
    for (const Case& c : cases)
    {
        std::unique_ptr<ModPlayer> player = world->CreateModPlayer(c.id);
        EXPECT_EQ(player != nullptr, c.made) << c.id;
        if (player != nullptr)
        {
            EXPECT_EQ(player->GetID(), c.id);
            // The player is moved into the world, so the id has to be compared before this line;
            // afterwards the local pointer is empty.
            EXPECT_TRUE(world->AddPlayer(std::move(player)));
        }
    }
    // Two of the four cases produced a player, and only those were added.
    EXPECT_EQ(world->GetPlayerCount(), 2u);
    // Destroying the world must clear both the instance and g_World, so the two checks that follow
    // cannot move above it.
    world.reset();
    EXPECT_EQ(ModWorld::Instance(), nullptr);
    EXPECT_EQ(g_World, nullptr);
}

TEST_F(ModWorldTest, FlatTerrainSizesThePlayAreaAndTheImpassMap)
{
    struct Case
    {
        uint32_t width, length;
        int32_t cellsX, cellsY;
    };
    // A size beyond the height field's limit is clamped; an empty map keeps one cell.
    const Case cases[] = {
        {128, 128, 128, 128}, {96, 64, 96, 64}, {0, 0, 1, 1}, {100000, 8, 8192, 8}};
    for (const Case& c : cases)
    {
        ModWorld world;
        const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildFlatTerrain(c.width, c.length);
        world.SetTerrain(terrain.get());
        // Compared with the terrain's own width rather than with c.width, because the requested
        // size may have been clamped: 100000 becomes 8192 cells.
        EXPECT_EQ(world.GetPlayableWidth(), terrain->GetPlayWidth()) << c.width;
        EXPECT_EQ(world.GetImpassWidth(), c.cellsX) << c.width;
        EXPECT_EQ(world.GetImpassHeight(), c.cellsY) << c.length;
        // Flat dry land inside a blocked border ring.
        const uint8_t inner =
            c.cellsX > 2 && c.cellsY > 2 ? ImpassMap::kBuildable : ImpassMap::kBlocked;
        // The halved indices pick the middle cell: 128 by 128 looks at (64, 64), and 8192 by 8 at
        // (4096, 4), both inside the border. For the empty map the middle is (0, 0), which is also
        // the border, so it is expected to be blocked.
        EXPECT_EQ(world.GetImpassCell(c.cellsX / 2, c.cellsY / 2), inner) << c.width;
        EXPECT_EQ(world.GetImpassCell(c.cellsX - 1, c.cellsY - 1), ImpassMap::kBlocked);
        EXPECT_EQ(world.GetTerrain()->GetHeight(0.0f, 0.0f), 0.0f);
    }
}

TEST_F(ModWorldTest, CheatGateByGameType)
{
    // Game type 8, the networked co-op campaign, is outside the competitive types: every
    // co-op peer may cheat.
    struct Case
    {
        const char* name;
        int32_t gameType;
        bool executed;
    };
    // Each type number is paired with whether a cheat gets through. The same flag drives the
    // player's count, AreCheatCommandsAllowable and the number of trace lines, so the three cannot
    // disagree unnoticed.
    const Case cases[] = {
        {"multiplayer skirmish", 16, false},
        {"single-player skirmish", 4, true},
        {"co-op campaign", 8, true},
        {"team free-for-all", 1024, false},
    };
    constexpr uint32_t kCheatResources = 82;
    for (const Case& c : cases)
    {
        // The type is set before the world is built, and each case gets its own world and player,
        // so the counts start from zero every time.
        m_setup.SetGameType(c.gameType);
        ModWorld world;
        auto owned = std::make_unique<CountingPlayer>(Player::Base_PlayerID);
        // Ownership moves to the world in the next line. The raw pointer stays usable because the
        // world lives to the end of the loop body.
        CountingPlayer* player = owned.get();
        ASSERT_TRUE(world.AddPlayer(std::move(owned)));
        WorldCommand cheat(kCheatResources, WorldCommand::PT_Immediate, player->GetID());
        cheat.AddReceiver(*player);
        ASSERT_TRUE(FlagData(500).Write(cheat));  // the kind the cheat carries
        // The capture has to exist before DoCommand runs, or the refusal line would be missed.
        TraceLines dropped("ModWorld::DoCommand");
        world.DoCommand(cheat);
        EXPECT_EQ(player->accepted, c.executed ? 1 : 0) << c.name;
        EXPECT_EQ(world.AreCheatCommandsAllowable(), c.executed) << c.name;
        // An assertion rather than an expectation: the text check below reads Lines()[0], which
        // must not be reached with an empty list.
        ASSERT_EQ(dropped.Count(), c.executed ? 0u : 1u) << c.name;
        if (!c.executed)
        {
            EXPECT_EQ(dropped.Lines()[0],
                      "ModWorld::DoCommand - (sender 1000) trying to run a cheat command "
                      "(PCMD_CheatResources) when it's not allowed.");
        }
        // A knock-back ordered from outside the step is a debug command: a cheat as well.
        constexpr uint32_t kKnockback = 36;
        // Sent to the same player as the cheat, so an allowed knock-back brings the running count
        // to 2, while a refused one leaves it at 0.
        WorldCommand knock(kKnockback, WorldCommand::PT_Immediate, player->GetID());
        knock.AddReceiver(*player);
        // A second capture starts empty, so the cheat's own refusal line is not counted again.
        TraceLines refused("ModWorld::DoCommand");
        world.DoCommand(knock);
        EXPECT_EQ(player->accepted, c.executed ? 2 : 0) << c.name;
        ASSERT_EQ(refused.Count(), c.executed ? 0u : 1u) << c.name;
        if (!c.executed)
        {
            EXPECT_EQ(refused.Lines()[0],
                      "ModWorld::DoCommand - (sender 1000) trying to run a cheat command "
                      "(CMD_Knockback) when it's not allowed.");
        }
        // An ordinary command always goes through.
        WorldCommand order(1, WorldCommand::PT_Immediate, player->GetID());
        order.AddReceiver(*player);
        world.DoCommand(order);
        // The totals cover all three commands. Where cheats are allowed, the cheat, the knock-back
        // and the order make 3; where they are not, the order alone makes 1.
        EXPECT_EQ(player->accepted, c.executed ? 3 : 1) << c.name;
    }
}

TEST_F(ModWorldTest, InternalCommandsFromOutsideAreRefused)
{
    // The projectile launch on an entity (33) and the explosion reaction of a squad (67) are
    // issued only inside the step; arriving as orders they are dropped in every game type.
    struct Case
    {
        uint32_t code;
        uint32_t receiverType;
        bool refused;
    };
    // The pair of code and receiver type decides, not the code alone: 33 is refused for an entity
    // but passes for a player. Testing the code by itself would also drop the player's command.
    const Case cases[] = {
        {33, WorldCommandReceiver::RT_Entity, true},
        {67, WorldCommandReceiver::RT_Squad, true},
        {33, WorldCommandReceiver::RT_Player, false},  // another meaning of the code
    };
    // One type lets cheats through (4) and one does not (16). Equal results in both show that this
    // refusal does not depend on the cheat gate.
    for (const int32_t gameType : {4, 16})
    {
        m_setup.SetGameType(gameType);
        ModWorld world;
        for (const Case& c : cases)
        {
            WorldCommand command(c.code, WorldCommand::PT_Immediate, Player::Base_PlayerID);
            // The receiver is given as a type and an id. The test creates no entity, squad or
            // player, so it judges the trace line and not a delivery.
            command.AddReceiver(c.receiverType, 5);
            // The prefix includes the words about the internal command, so a refusal from the
            // cheat gate, which is worded differently, would not be counted.
            TraceLines dropped("ModWorld::DoCommand - (sender 1000) dropped the internal");
            world.DoCommand(command);
            EXPECT_EQ(dropped.Count(), c.refused ? 1u : 0u) << c.code << " " << gameType;
        }
    }
}

TEST_F(ModWorldTest, QueryRelationship)
{
    ModWorld world;
    Player a(Player::Base_PlayerID);
    Player b(Player::Base_PlayerID + 1);
    // The teams are set directly on the alliance; the two players are not added to the world, and
    // the relationship is still answered.
    world.GetAlliance().SetPlayerTeam(&a, 0);
    world.GetAlliance().SetPlayerTeam(&b, 1);
    struct Case
    {
        const Player* first;
        const Player* second;
        bool enemy;
        bool ally;
    };
    // A null on either side makes the pair neither enemies nor allies. A player is its own ally,
    // and players of different teams are enemies.
    const Case cases[] = {{nullptr, &a, false, false},
                          {&a, nullptr, false, false},
                          {&a, &a, false, true},
                          {&a, &b, true, false}};
    for (const Case& c : cases)
    {
        // The last argument picks the question: 0 asks for enemy and 1 for ally. The value 2 must
        // give false for every pair, including those that are allies or enemies.
        EXPECT_EQ(world.QueryRelationship(c.first, c.second, 0), c.enemy);
        EXPECT_EQ(world.QueryRelationship(c.first, c.second, 1), c.ally);
        EXPECT_FALSE(world.QueryRelationship(c.first, c.second, 2));
    }
}

TEST_F(ModWorldTest, StepTracesItsPartsInOrderForTheFirstTicks)
{
    ModWorld world;
    TraceLines steps("LOAD_DEBUG_TEMP");
    // One step more than is traced: the fourth must add no lines, which the count below would
    // reveal.
    for (int i = 0; i < 4; ++i)
    {
        world.Simulate();
    }
    const std::vector<std::string> names = {
        "SimWorld::OnSimulate", "UpdateFoW",         "Modifier Applier Manager Update",
        "ActionUpdater Update", "Update Explosions", "Record Frame"};
    // Three ticks of six parts make 18 lines. The assertion also guards the loop, whose index
    // arithmetic relies on complete groups of six.
    ASSERT_EQ(steps.Count(), 3 * names.size());  // ticks 0, 1 and 2
    for (size_t i = 0; i < steps.Count(); ++i)
    {
        EXPECT_EQ(steps.Lines()[i], "LOAD_DEBUG_TEMP " + std::to_string(i / names.size()) + " -- " +
                                        names[i % names.size()]);
    }
}

TEST_F(ModWorldTest, ScenarioRulesRunBeforeTheFrameIsRecorded)
{
    ModWorld world;
    ASSERT_NE(world.GetVesk(), nullptr);
    // The rule prints the marker the capture listens for, so its line lands in the same list as
    // the step's own lines and its place among them shows when the rules ran.
    ASSERT_TRUE(world.GetVesk()->GetState().RunString(
        "Rule_Add(function() print('LOAD_DEBUG_TEMP rules') end)"));
    TraceLines steps("LOAD_DEBUG_TEMP");
    world.Simulate();
    const std::vector<std::string> expected = {
        "LOAD_DEBUG_TEMP 0 -- SimWorld::OnSimulate",
        "LOAD_DEBUG_TEMP 0 -- UpdateFoW",
        "LOAD_DEBUG_TEMP 0 -- Modifier Applier Manager Update",
        "LOAD_DEBUG_TEMP 0 -- ActionUpdater Update",
        "LOAD_DEBUG_TEMP 0 -- Update Explosions",
        "LOAD_DEBUG_TEMP rules",  // the capture starts at its marker
        "LOAD_DEBUG_TEMP 0 -- Record Frame"};
    EXPECT_EQ(steps.Lines(), expected);

    // The rules stop with the world's teardown.
    world.DestroyWorld();
    // A null here is how code can tell that the scripts are gone. The world object itself still
    // exists and can be stepped.
    EXPECT_EQ(world.GetVesk(), nullptr);
    world.Simulate();
    // The first step gave seven lines, six parts and the rule. The step after the teardown adds
    // the six parts without the rule, 13 in total.
    EXPECT_EQ(steps.Count(), expected.size() + 6);
}

// The objectives' counter texts are asked in the step, after the rules that change them.
TEST_F(ModWorldTest, TheStepStoresTheObjectivesCounterTextsAfterTheRules)
{
    ModWorld world;
    ASSERT_NE(world.GetVesk(), nullptr);
    // One rule raises the counter and the display function reads it, so the text depends on which
    // of the two runs first within a step.
    ASSERT_TRUE(world.GetVesk()->GetState().RunString(
        "kills = 0\n"
        "function KillCount(id) return kills .. '/3' end\n"
        "Rule_Add(function() kills = kills + 1 end)\n"
        "id = Obj_Create(OT_Primary, 'Hunt', '', '', '')\n"
        "Obj_SetObjectiveFunction(id, FN_OnCounterDisplay, KillCount)\n"));
    ObjectiveData data;
    // After the first step the text must already be 1/3. Were it asked before the rules, it would
    // lag by one step and read 0/3, then 1/3.
    for (const char16_t* expected : {u"1/3", u"2/3"})
    {
        world.Simulate();
        // The script creates a single objective, and it is found under id 1.
        ASSERT_TRUE(world.GetObjectives().GetData(1, data));
        EXPECT_EQ(data.counterText.GetText(), expected);
    }
}

// Receives the game-over event.
struct GameOverListener : GameEventSys::Listener
{
    // Stores every event code rather than just the expected one, so an unexpected or repeated
    // event also shows up in the comparison.
    void OnGameEvent(const GameEventSys::Event& event) override { codes.push_back(event.code); }
    std::vector<int32_t> codes;
};

TEST_F(ModWorldTest, GameOverSendsItsEventAndACampaignKeepsTheFog)
{
    struct Case
    {
        int32_t gameType;
        bool revealed;
    };
    // Types 2 and 8 are the campaigns and keep the fog after the game is over; the skirmish types
    // 4 and 16 reveal the map.
    const Case cases[] = {{2, false}, {8, false}, {4, true}, {16, true}};
    for (const Case& c : cases)
    {
        m_setup.SetGameType(c.gameType);
        // The event system is used between this call and DestroyModGameInterface at the end of the
        // loop, so each case sets up its own and registers a new listener with it.
        CreateModGameInterface();
        GameOverListener listener;
        GameEventSys::Instance()->AddListener(&listener);
        ModWorld world;
        world.SetGameOver();
        world.Simulate();
        world.Simulate();  // reported once
        EXPECT_EQ(world.GetGameOverCount(), 1);
        // The whole list is compared, so a second event from the repeated step would fail here
        // just as a missing one would.
        EXPECT_EQ(listener.codes, std::vector<int32_t>{GameEventSys::GE_GameOver});
        EXPECT_EQ(world.IsMapRevealed(), c.revealed) << c.gameType;
        DestroyModGameInterface();
    }
}

// The wargear kinds that may drop: all six at the start, switched one by one; a kind above 5
// changes nothing.
TEST_F(ModWorldTest, WargearDropMask)
{
    ModWorld world;
    // One bit for each kind from 0 to 5: 1 + 2 + 4 + 8 + 16 + 32 = 63.
    EXPECT_EQ(world.GetWargearDropMask(), 63u);
    EXPECT_TRUE(world.AllowsWargearDrops());
    world.SetWargearDropsDisabled();
    EXPECT_FALSE(world.AllowsWargearDrops());
    // Starting from an empty mask, kind 5 sets bit 5 alone, which is 32.
    EXPECT_TRUE(world.EnableWargearDrops(5));
    EXPECT_EQ(world.GetWargearDropMask(), 32u);
    // 6 is the first kind past the range and 31 the last bit of a 32-bit word. From 32 on, a shift
    // by the kind would be undefined for a 32-bit value, so the range has to be tested before
    // shifting.
    for (const uint32_t kind : {6u, 31u, 32u, 0xFFFFFFFFu})  // a negative kind taken as unsigned
    {
        EXPECT_FALSE(world.EnableWargearDrops(kind)) << kind;
        EXPECT_FALSE(world.DisableWargearDrops(kind)) << kind;
    }
    // Still 32 after all the refused calls: neither enabling nor disabling a bad kind may touch a
    // bit.
    EXPECT_EQ(world.GetWargearDropMask(), 32u);
    world.ResetWargearDropsEnabled();
    EXPECT_TRUE(world.DisableWargearDrops(4));
    // The reset brings back 63, and clearing bit 4 takes away 16, leaving 47.
    EXPECT_EQ(world.GetWargearDropMask(), 47u);
}

TEST_F(ModWorldTest, SyncTokenHasTheGameWorldSections)
{
    ModWorld world;
    ASSERT_TRUE(world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID)));
    ASSERT_TRUE(world.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID + 1)));
    CRCBlock block;
    world.GetSyncToken(block);
    std::vector<std::string> names;
    // Walks the block's entries in list order, so the names end up in the order in which the
    // sections were written.
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        // Entries of other kinds carry no name and are skipped; the positions compared below
        // therefore count named entries only.
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            names.emplace_back(keyed->GetName());
        }
    }
    // Gives the index of the first entry with that name, or names.size() when there is none.
    const auto position = [&](const char* name)
    { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(position("World"), position("No Sector Map"));
    EXPECT_LT(position("No Sector Map"), position("ModAlliance"));
    EXPECT_LT(position("ModAlliance"), position("ModTeamResources"));
    // This closes the chain. The last section must lie inside the list, and since each earlier one
    // is strictly before it, none of the four can be missing.
    EXPECT_LT(position("ModTeamResources"), static_cast<std::ptrdiff_t>(names.size()));

    // The alliance changes the checksum: the same world with one player differs.
    ModWorld single;
    // This second world exists beside the first one, and its token is written to a separate block
    // so the two values can be compared.
    ASSERT_TRUE(single.AddPlayer(std::make_unique<Player>(Player::Base_PlayerID)));
    CRCBlock other;
    single.GetSyncToken(other);
    EXPECT_NE(other.GetCRCValue(), block.GetCRCValue());
}
}  // namespace

namespace
{
TEST_F(ModWorldTest, TheWorldAnswersTheControllersMatchRules)
{
    m_setup.SetGameType(16);  // a multiplayer skirmish
    {
        ModWorld world;
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID)));
        const ModMatchRules& rules = ModMatchRules::Instance();
        EXPECT_EQ(rules.GetGameType(), 16u);
        EXPECT_TRUE(rules.IsOwnerFiltered());
        rules.AddResources(Player::Base_PlayerID, {30.0f, 5.0f, 0.0f, 0.0f});
        // No player has this id, so the call must do nothing; the exact amounts checked below
        // would show resources that went to the wrong player.
        rules.AddResources(Player::Base_PlayerID + 7, {30.0f, 5.0f, 0.0f, 0.0f});  // nobody
        // The cast is valid because the player was added as a ModPlayer a few lines above.
        const auto* player =
            static_cast<const ModPlayer*>(world.GetPlayerFromID(Player::Base_PlayerID));
        EXPECT_EQ(player->GetResources(), (ResourceAmount{30.0f, 5.0f, 0.0f, 0.0f}));
    }
    // Instance() is asked again here instead of reusing the reference from the block, since the
    // world that answered there has been destroyed.
    EXPECT_EQ(ModMatchRules::Instance().GetGameType(), 0u) << "the default again";
}
}  // namespace

namespace
{
TEST_F(ModWorldTest, TheSummaryLinesNameTeamsStartPositionsAndStockpiles)
{
    // The animator counts, saved upgrade queues, reinforcements and worships are counted over
    // the process: tests before this one may have raised them.
    const std::string animator =
        "animation: animator records " + std::to_string(EntityAnimator::GetIssuedCount()) +
        " (terrain starts " + std::to_string(TriggerDcaAction::GetTerrainStartCount()) + ")";
    // The three process-wide counts are spliced in as they stand before the test. Nothing below
    // raises them, so the same text serves both for the empty world and for the one with players.
    const std::string production =
        "production: producers 0 (queued 0), squads sent to rally points 0, squad members "
        "reinforced " +
        std::to_string(SquadReinforceProductionItem::GetCompletedCount()) +
        ", upgrade queues saved " + std::to_string(UpgradeContainer::GetSavedQueueCount()) +
        " (queued " + std::to_string(UpgradeContainer::GetSavedQueuedCount()) +
        "), entity upgrades 0 (in standard slots 0), resource points 0 (taken 0)\n";
    const std::string squads = "squads: abilities cast 0, worships " +
                               std::to_string(SquadStateWorship::GetBegunCount()) +
                               ", plans run 0 (steps 0), attention events 0; levelling: squads "
                               "0, experience 0, levels gained 0\n";
    // The lines after the players', which players alone do not change.
    const std::string subsystems =
        "objectives: set 0, completed 0\n"
        "weapons: shots fired 0 (rounds of ranged weapons), weapon hits 0 (rounds that hit, "
        "melee blows, stray and blast hits), kills 0, projectiles launched 0, hit effects "
        "started 0\n"
        "area effects: explosions 0, swept effects 0, entities hit by them 0 (deaths 0); "
        "knock-backs 0 (dominoes 0)\n"
        "melee: strike orders 0, special attacks 0, sync kills 0\n"
        "wargear: items worn 0 by 0 units (take-hit actions 0 melee, 0 ranged); slot items "
        "carried 0 (charges left 0, accessory shots 0)\n"
        "paths: found 0 (re-paths 0, failed legs 0, round static obstacles 0), path sectors 0\n"
        "movement: formation moves 0, leapfrogs 0, cover spots taken 0, patrol waypoints "
        "reached 0, flying units 0 (flown 0 m)\n" +
        squads +
        "holds and points: garrisons 0, units garrisoned 0 (at combat slots 0), points "
        "captured 0 (camouflage broken on 0 capturing units), object cover spots 0 (taken 0 "
        "times)\n" +
        production +
        "structures: placed by engineers 0 (built 0, progress 0%, tied to points 0), building "
        "stamps 0 (buildings in the maps 0), static obstacles 0, walkable surfaces 0\n"
        "requirements: none\n" +
        animator + "\nground: no terrain";
    // Described once while still empty: there are no player lines, and the income line says so
    // instead of listing anyone.
    ModWorld world;
    EXPECT_EQ(world.DescribeMatchState(),
              "teams: teams 0, start positions held 0, entities on the players' lists 0\n"
              "income: no players\n" +
                  subsystems);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(Player::Base_PlayerID + i)));
    }
    // Players 1000 and 1001 share team 0 and player 1002 is alone in team 1, hence \"teams 2\" for
    // three players.
    world.GetAlliance().SetPlayerTeam(world.GetPlayerAt(0), 0);
    world.GetAlliance().SetPlayerTeam(world.GetPlayerAt(1), 0);
    world.GetAlliance().SetPlayerTeam(world.GetPlayerAt(2), 1);
    // The order of the amounts is requisition, power, popcap, grakka, as the expected line for
    // player 1002 shows with 400, 100, 0, 0.
    static_cast<ModPlayer*>(world.GetPlayerAt(2))->SetResources({400.0f, 100.0f, 0.0f, 0.0f});
    // This bonus is what makes the summary list player 1002 as \"AI hard\" with x1.50, while the
    // other two, left alone, are listed as human.
    static_cast<ModPlayer*>(world.GetPlayerAt(2))->SetAIBonus(2, {1.5f, 1.5f, 0.0f, 1.5f});
    EXPECT_EQ(world.DescribeMatchState(),
              "teams: teams 2, start positions held 0, entities on the players' lists 0\n"
              "player 1000: stockpile requisition 0, power 0, popcap 0, grakka 0; population "
              "used 0 personnel, 0 vehicle\n"
              "player 1001: stockpile requisition 0, power 0, popcap 0, grakka 0; population "
              "used 0 personnel, 0 vehicle\n"
              "player 1002: stockpile requisition 400, power 100, popcap 0, grakka 0; population "
              "used 0 personnel, 0 vehicle\n"
              "income: player 1000 (human) last step requisition 0.00, power 0.00; player 1001 "
              "(human) last step requisition 0.00, power 0.00; player 1002 (AI hard, income "
              "bonus x1.50 from the AI tuning) last step requisition 0.00, power 0.00\n" +
                  subsystems);
}

// The ground line names the terrain's grid, its chunks with water and the craters.
TEST_F(ModWorldTest, TheGroundLineNamesTheTerrainAndItsWater)
{
    // 65 samples a side make two chunks a side: each chunk spans 33 samples and shares its edge
    // with the next, so 33 + 32 = 65. The water field below has the matching 33 by 33 samples.
    std::unique_ptr<Dirt::TerrainData> data = Dirt::TerrainData::MakeFlat(65, 65, 64.0f, 64.0f);
    data->hasWaterHeights = true;
    data->waterChunks[{1, 0}] = Dirt::HeightFieldData::Flat(33, 33, 1.0f, 2.0f);
    // One chunk record is marked and one water field is present, which agrees with \"water in 1\"
    // of the four chunks.
    data->chunkRecords[2].hasWater = true;
    const std::unique_ptr<Dirt::Terrain> terrain = Dirt::BuildTerrain(*data);
    ModWorld world;
    world.SetTerrain(terrain.get());
    const std::string state = world.DescribeMatchState();
    // The search text stops right after \"craters \", leaving the crater count open. The leading
    // line break makes sure the ground text starts a line of its own.
    EXPECT_NE(state.find("\nground: terrain 65 x 65 samples (2 x 2 chunks, water in 1), craters "),
              std::string::npos)
        << state;
    world.SetTerrain(nullptr);
}

// The world's hero group: an entity with a controller whose type lists "hero" joins when it is
// made, in the order made, whoever owns it; one of another type does not; a deleted hero leaves.
// The match rules answer the heroes from the group.
TEST(ModWorldHeroesTest, HeroesWithAControllerJoinTheWorldsHeroGroupAndLeaveWhenDeleted)
{
    // The order of the names in this list gives the type numbers used below: line is 0 and hero is
    // 1.
    const simtest::ScopedFamilies families("HeroGroupTest",
                                           "attrib 1\ntype_unit_class = { \"line\", \"hero\" }\n");
    ASSERT_TRUE(families.IsLoaded());
    // Paired with UnregisterExtensionCreators at the end. The inner block makes the world and the
    // blueprints go away before that call and before the setup is cleared.
    RegisterExtensionCreators();
    ModSetup setup;
    setup.Reset();
    ModSetup::SetInstance(&setup);
    {
        simtest::TestBlueprints blueprints;
        // Makes a blueprint and attaches a type bag with one unit type. The bag has to be added
        // before an entity is created from the blueprint, and the const_cast is needed because
        // Make hands out a pointer to const.
        const auto typed = [&](const char* name, int32_t unitType)
        {
            const PropertyBagGroup* blueprint = blueprints.Make(name, {"type_ext"});
            auto type = std::make_unique<TypeExtInfo>();
            type->unitTypes.push_back(unitType);
            const_cast<PropertyBagGroup*>(blueprint)->AddBag(TypeExtInfo::kKey, std::move(type));
            return blueprint;
        };
        const PropertyBagGroup* hero = typed("hero", 1);
        const PropertyBagGroup* line = typed("line", 0);
        ModWorld world;
        ASSERT_TRUE(world.AddPlayer(world.CreateModPlayer(Player::Base_PlayerID)));
        EntityFactoryImp factory;
        // Set before the first CreateEntity, so all three entities are made with this factory in
        // place.
        world.SetEntityFactory(&factory);
        Entity* first = world.CreateEntity(hero, Player::Base_PlayerID, {});
        world.CreateEntity(line, Player::Base_PlayerID, {});
        // The invalid id leaves this hero without an owner, which must not keep it out of the
        // group.
        Entity* second = world.CreateEntity(hero, Player::InvalidID, {});
        // The expected list holds the ids in the order of creation, without the line entity made
        // between the two heroes. The ids are compared as a list, so their order counts.
        const std::vector<uint32_t> both = {first->GetID(), second->GetID()};
        EXPECT_EQ(world.GetHeroes().GetIDs(), both);
        std::vector<uint32_t> answered;
        ModMatchRules::Instance().GetHeroIDs(answered);
        EXPECT_EQ(answered, both);
        world.DeleteEntity(first->GetID());
        // The remaining hero keeps its place in the list; the group must not be left holding the
        // id of the deleted one.
        EXPECT_EQ(world.GetHeroes().GetIDs(), std::vector<uint32_t>{second->GetID()});
    }
    ModSetup::SetInstance(nullptr);
    UnregisterExtensionCreators();
}
// A loaded structure that snaps to the terrain stands on it again; one that does not, and an
// entity that is no structure, keep the height they were read with.
TEST_F(ModWorldTest, RestoredStructuresThatSnapStandOnTheTerrain)
{
    simtest::TestBlueprints blueprints;
    // Makes a structure blueprint that differs only in its snap flag, so a different result can be
    // traced to that flag.
    const auto structure = [&](const char* name, bool snap)
    {
        const PropertyBagGroup* blueprint = blueprints.Make(name, {"structure_ext"});
        auto info = std::make_unique<StructureExtInfo>();
        info->snapToTerrain = snap;
        const_cast<PropertyBagGroup*>(blueprint)->AddBag(StructureExtInfo::kKey, std::move(info));
        return blueprint;
    };
    ModWorld world;
    // The ground is asked at the spot where the entities are placed, x 3 and z 4, and the answer
    // is used instead of a fixed height, so the test does not assume that the ground lies at 0.
    const float ground = world.GetCollisionSystem().QueryTerrainHeight(3.0f, 4.0f, 3);
    struct Case
    {
        const PropertyBagGroup* blueprint;
        float height;
    };
    // All three entities start 5 above the ground. The snapping structure must come down to the
    // ground, while the other structure and the unit, which has no structure bag, stay at ground +
    // 5.
    for (const Case& c :
         {Case{structure("snaps", true), ground}, Case{structure("stays", false), ground + 5.0f},
          Case{blueprints.Make("unit", {}), ground + 5.0f}})
    {
        Entity* entity = world.CreateEntity(c.blueprint, Player::InvalidID, {});
        ASSERT_NE(entity, nullptr);
        entity->SetPosition({3.0f, ground + 5.0f, 4.0f});
        // Called directly, in place of loading a saved game, and after SetPosition, because the
        // hook corrects the height the entity already has.
        world.OnRestoreEntity(*entity);
        EXPECT_EQ(entity->GetPosition().y, c.height) << c.blueprint->GetFilename();
        // Snapping may change the height alone; x must stay where it was read.
        EXPECT_EQ(entity->GetPosition().x, 3.0f);
    }
}
}  // namespace
