// Win conditions: the local scan, the data-safe scenario scripting state, and the sample
// "annihilation" run by a game world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/winconditions.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TraceLines;

TEST(WinConditionScan, ListsTheLocalScriptsOnceWithTheirTexts)
{
    testsupport::TempFolder folder;
    const std::string annihilationBytes = "-- annihilation\n";
    folder.Write("WinConditions/points.vesk", "-- points\n");
    folder.Write("WinConditions/Annihilation.vesk", annihilationBytes);
    // Differs from the file before it only in the case of its first letter. A name is listed once
    // whatever its case, and the checks below want the capital-A file to be the one kept, by name,
    // path and CRC.
    folder.Write("WinConditions/annihilation.vesk", "-- the same name again\n");
    // lose_message and the secondary colour are left out on purpose: the scan has to report each
    // gap once and fall back to an empty text and a colour of 0.
    folder.Write("WinConditions/Annihilation_local.lua",
                 "Localization = { title = 'Annihilation!', description = 'Destroy all', "
                 "win_message = 'Won' }\n"
                 "Config = { primaryColour = 'FF102030' }\n");
    folder.Write("WinConditions/points_local.lua", "while true do end\n");  // never finishes
    folder.Write("WinConditions/silent.vesk", "-- no texts\n");
    folder.Write("WinConditions/readme.txt", "not a script\n");
    // The alias has to exist before the scan, which finds the folder through it. It can go
    // straight afterwards because the rest of the test works on the returned entries.
    fs::FilePath::AddAlias("WCTEST", "folder", folder.Path(), 0);
    TraceLines traces("MOD -- ");
    const std::vector<ModWinCondition> scripts = WinConditions::Scan("WCTEST:WinConditions/");
    fs::FilePath::RemoveAlias("WCTEST");

    // Four .vesk files were written, and the pair differing only by case counts as one, so three
    // entries remain; the _local.lua files and readme.txt are not scripts. The order is by name,
    // not the order of writing, and the indexes below rely on it, hence the assertion.
    ASSERT_EQ(scripts.size(), 3u);
    const ModWinCondition& annihilation = scripts[0];
    EXPECT_EQ(annihilation.name, "Annihilation");
    // The CRC covers the raw bytes of the script, starting from 0. It is also a key: a match
    // set-up may choose a script by this number written in decimal.
    EXPECT_EQ(annihilation.crc, CRC32Update(0, annihilationBytes.data(), annihilationBytes.size()));
    EXPECT_EQ(annihilation.path.find('\\'), std::string::npos);
    EXPECT_NE(annihilation.path.find("/Annihilation.vesk"), std::string::npos);
    EXPECT_EQ(annihilation.title, u"Annihilation!");
    EXPECT_EQ(annihilation.description, u"Destroy all");
    EXPECT_EQ(annihilation.winMessage, u"Won");
    EXPECT_EQ(annihilation.loseMessage, u"");
    EXPECT_EQ(annihilation.primaryColour, 0xFF102030u);
    EXPECT_EQ(annihilation.secondaryColour, 0u);
    EXPECT_EQ(traces.Count("MOD -- No lose_message for Annihilation win condition"), 1u);
    EXPECT_EQ(traces.Count("MOD -- No secondary colour for Annihilation win condition"), 1u);
    EXPECT_EQ(scripts[1].name, "points");
    EXPECT_EQ(scripts[1].title, u"points");  // its texts ran out of instructions
    EXPECT_EQ(scripts[2].title, u"silent");
    EXPECT_EQ(traces.Count("MOD -- No win condition localization code for silent"), 1u);

    struct Case
    {
        std::string chosen;
        const char* found;  // null: none
    };
    // A choice matches by name regardless of case, or by the whole text being a decimal CRC.
    // "12abc" starts with digits but is not a number throughout, so it finds nothing, and an empty
    // choice finds nothing either.
    const Case cases[] = {
        {"annihilation", "Annihilation"},
        {std::to_string(scripts[1].crc), "points"},
        {"WCTEST:WinConditions/points.vesk", nullptr},  // a path is never taken
        {"../points", nullptr},
        {"", nullptr},
        {"12abc", nullptr},
    };
    for (const Case& c : cases)
    {
        const ModWinCondition* script = WinConditions::Find(scripts, c.chosen);
        // A null result is turned into "none" on both sides, so one comparison of texts covers
        // both the hits and the misses.
        EXPECT_EQ(script != nullptr ? script->name : "none", c.found != nullptr ? c.found : "none")
            << c.chosen;
    }

    ModSetup setup;
    WinConditions::AddToSetup(setup, scripts);
    // The set-up receives all three entries together with their CRCs, so looking up the CRC of the
    // second one leads back to its name.
    ASSERT_EQ(setup.GetWinConditionCount(), 3u);
    EXPECT_EQ(setup.GetWinConditionName(setup.FindWinConditionByCRC(scripts[1].crc)), "points");
}

class VeskTest : public ::testing::Test
{
protected:
    // Declared before m_vesk because members are built in this order and destroyed in reverse: the
    // world must exist when the scripting state is built on it and must outlast it.
    World m_world;
    Vesk m_vesk{m_world};
};

TEST_F(VeskTest, TheStateIsDataSafe)
{
    // tostring of a missing global gives "nil", so five absent names join to exactly five times
    // "nil". If one of them were present, its text would show up in the string and break the
    // comparison.
    Velloc& state = m_vesk.GetState();
    // No files, processes or modules; no precompiled chunks.
    ASSERT_TRUE(
        state.RunString("seen = tostring(os) .. tostring(io) .. tostring(require) .. "
                        "tostring(dofile) .. tostring(loadfile)"));
    std::string seen;
    ASSERT_TRUE(state.GetString("seen", seen));
    EXPECT_EQ(seen, "nilnilnilnilnil");
    // The chain may break at a missing function or at loadstring giving back nil, which is then
    // called. Either way the script raises an error, and RunString has to report it by returning
    // false.
    EXPECT_FALSE(state.RunString("return loadstring(string.dump(function() end))()", false));
    // Memory is bounded.
    EXPECT_FALSE(state.RunString(
        "local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 1048576) .. i end", false));
}

TEST_F(VeskTest, RulesRunInOrderAndAFaultyRuleIsRemoved)
{
    Velloc& state = m_vesk.GetState();
    // The rules are added inside the GameSetup_Add callback, so they exist only once DoGameSetup
    // has run. log and RemoveA are globals because the test reaches them by name from outside;
    // RemoveA captures the local a, since Rule_Remove needs the very function that was added.
    ASSERT_TRUE(state.RunString(R"(
        log = ''
        local function a() log = log .. 'a' end
        local function b() log = log .. 'b' end
        local function spin() while true do end end
        local function fail() error('broken') end
        GameSetup_Add(function() Rule_Add(a) Rule_Add(spin) Rule_Add(b) Rule_Add(fail) end)
        function RemoveA() Rule_Remove(a) end
    )"));
    EXPECT_TRUE(m_vesk.DoGameSetup());
    EXPECT_EQ(m_vesk.GetRuleCount(), 4u);
    TraceLines failed("of the scenario script failed");
    m_vesk.Update();
    // One pass meets both faults: spin is cut off and fail raises an error. b stands between them
    // and must still run, so removing a rule during the pass may not skip the next one.
    EXPECT_EQ(failed.Count(), 2u);  // the endless one ran out of instructions
    EXPECT_EQ(m_vesk.GetRuleCount(), 2u);
    m_vesk.Update();
    ASSERT_TRUE(state.RunString("RemoveA()"));
    m_vesk.Update();
    std::string log;
    ASSERT_TRUE(state.GetString("log", log));
    // The first two updates each append "ab"; after RemoveA the third appends only "b", which
    // gives "ababb".
    EXPECT_EQ(log, "ababb");
    // Still two after three updates: a rule that failed once is not tried again.
    EXPECT_EQ(failed.Count(), 2u);
}

TEST_F(VeskTest, AFailingGameSetupFailsTheStart)
{
    // Running this text only registers the callback, so it succeeds. The error is raised later,
    // when DoGameSetup calls it.
    ASSERT_TRUE(m_vesk.GetState().RunString("GameSetup_Add(function() error('no') end)"));
    EXPECT_FALSE(m_vesk.DoGameSetup());
}

// A game world over the sample data with two players; the match set-up names the win
// conditions.
class AnnihilationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        // A fatal failure in SetUp makes the framework skip the test body, so no world is built
        // without the sample data. It also keeps a null pointer out of the std::string below.
        ASSERT_NE(source, nullptr);
        fs::FilePath::AddAlias("DATA", "test data", std::string(source) + "/data/GameAssets/Data",
                               0);
        m_setup.Reset();
        m_setup.SetGameType(kSkirmish);
        // The instance is this fixture's own member, not a copy: names that a test adds to m_setup
        // later are seen by the world. TearDown has to clear the pointer before the member is
        // destroyed.
        ModSetup::SetInstance(&m_setup);
    }
    void TearDown() override
    {
        ModSetup::SetInstance(nullptr);
        fs::FilePath::RemoveAlias("DATA", "test data");
    }

    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    std::unique_ptr<ModWorld> MakeWorld()
    {
        auto world = std::make_unique<ModWorld>();
        EXPECT_TRUE(world->AddPlayer(std::make_unique<Player>(kFirst)));
        EXPECT_TRUE(world->AddPlayer(std::make_unique<Player>(kSecond)));
        return world;
    }
    // Returns void so that ASSERT_NE can leave before a null entity is used. Creating an entity
    // and spawning it are separate steps, and both are done for each one.
    static void Field(ModWorld& world, uint32_t owner, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Entity* entity = world.CreateEntity(nullptr, owner, Math::Vector3f{0.0f, 0.0f, 0.0f});
            ASSERT_NE(entity, nullptr);
            world.SpawnEntity(*entity, entity->GetPosition());
        }
    }
    static void RemoveAll(ModWorld& world, uint32_t owner)
    {
        for (Entity* entity : world.GetEntitiesInIdOrder())
        {
            if (entity->GetOwnerID() == owner)
            {
                world.DeleteEntity(entity->GetID());
            }
        }
    }

    static constexpr int32_t kSkirmish = 4;
    static constexpr uint32_t kFirst = Player::Base_PlayerID;
    static constexpr uint32_t kSecond = Player::Base_PlayerID + 1;
    ModSetup m_setup;
};

TEST_F(AnnihilationTest, TheMatchEndsWhenAFieldedPlayerHasNoEntitiesLeft)
{
    m_setup.AddWinConditionName("annihilation");
    std::unique_ptr<ModWorld> world = MakeWorld();
    // The condition must be named in the set-up before this call, which loads the script and runs
    // its set-up; the single rule counted next is the result.
    ASSERT_TRUE(world->SimulatePre(true));
    ASSERT_EQ(world->GetVesk()->GetRuleCount(), 1u);
    Field(*world, kFirst, 2);
    Field(*world, kSecond, 3);
    for (int i = 0; i < 5; ++i)
    {
        world->Simulate();
    }
    EXPECT_EQ(world->GetGameOverCount(), 0);
    RemoveAll(*world, kSecond);
    world->Simulate();
    // One frame is enough to notice the loss. The rule is gone afterwards as well, so it cannot
    // end the match a second time.
    EXPECT_EQ(world->GetGameOverCount(), 1);
    EXPECT_EQ(world->GetVesk()->GetRuleCount(), 0u);
}

TEST_F(AnnihilationTest, TwoRunsGiveTheSameChecksums)
{
    m_setup.AddWinConditionName("annihilation");
    // Each call builds a new world from the same set-up and plays the same script of events, so
    // the two lists may differ only if the simulation itself is not repeatable.
    const auto run = [this]
    {
        std::vector<uint32_t> checksums;
        std::unique_ptr<ModWorld> world = MakeWorld();
        EXPECT_TRUE(world->SimulatePre(true));
        Field(*world, kFirst, 4);
        Field(*world, kSecond, 4);
        // The limit of 30 only keeps the loop finite should the match never end; normally the
        // game-over count stops it.
        for (int frame = 0; frame < 30 && world->GetGameOverCount() == 0; ++frame)
        {
            if (frame == 12)
            {
                // The army is removed before frame 12 is simulated, and the match ends in that
                // same frame. Frames 0 to 12 each add a checksum, which makes 13.
                RemoveAll(*world, kFirst);
            }
            world->Simulate();
            CRCBlock block;
            world->GetSyncToken(block);
            checksums.push_back(block.GetCRCValue());
        }
        EXPECT_EQ(world->GetGameOverCount(), 1);
        return checksums;
    };
    const std::vector<uint32_t> first = run();
    EXPECT_EQ(first.size(), 13u);  // over in the frame the army went
    EXPECT_EQ(run(), first);
}

TEST_F(AnnihilationTest, AMatchWithoutArmiesRunsOn)
{
    // The sample match: the win condition is chosen, but nobody has entities yet.
    m_setup.AddWinConditionName("annihilation");
    std::unique_ptr<ModWorld> world = MakeWorld();
    ASSERT_TRUE(world->SimulatePre(true));
    // A player counts as beaten only after having had entities. Without that condition both
    // players would have lost in the first of these frames.
    for (int i = 0; i < 100; ++i)
    {
        world->Simulate();
    }
    EXPECT_EQ(world->GetGameOverCount(), 0);
}

TEST_F(AnnihilationTest, OnlyInstalledScriptsAndNoneInACampaign)
{
    struct Case
    {
        const char* name;
        int32_t gameType;
        std::vector<std::string> chosen;
        size_t rules;
        size_t notInstalled;
    };
    const std::vector<ModWinCondition> installed = WinConditions::Scan();
    // The CRC for the "by CRC" case is taken from the installed script rather than written down,
    // so editing the sample script does not break the test.
    const ModWinCondition* annihilation = WinConditions::Find(installed, "annihilation");
    ASSERT_NE(annihilation, nullptr);
    // A choice that is not installed is reported and skipped without stopping the next one, so
    // "unknown" ends with one rule and one message. In both campaign types even an installed name
    // gives no rule, and no message either.
    const Case cases[] = {
        {"a path", kSkirmish, {"DATA:Simulation/Vesk/WinConditions/annihilation.vesk"}, 0, 1},
        {"unknown", kSkirmish, {"points", "annihilation"}, 1, 1},
        {"by CRC", kSkirmish, {std::to_string(annihilation->crc)}, 1, 0},
        {"campaign", 2, {"annihilation"}, 0, 0},
        {"co-op campaign", 8, {"annihilation"}, 0, 0},
    };
    for (const Case& c : cases)
    {
        // All cases share m_setup, so without the reset the names chosen by earlier cases would
        // pile up and spoil the counts.
        m_setup.Reset();
        m_setup.SetGameType(c.gameType);
        for (const std::string& name : c.chosen)
        {
            m_setup.AddWinConditionName(name);
        }
        TraceLines missing("MOD -- Win condition '");
        std::unique_ptr<ModWorld> world = MakeWorld();
        ASSERT_TRUE(world->SimulatePre(true)) << c.name;
        EXPECT_EQ(world->GetVesk()->GetRuleCount(), c.rules) << c.name;
        size_t notInstalled = 0;
        for (const std::string& line : missing.Lines())
        {
            // The capture matches only the beginning shared by the win condition messages; this
            // picks out the ones about scripts that are not installed.
            notInstalled += line.find("is not installed") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(notInstalled, c.notInstalled) << c.name;
    }
}
}  // namespace
