// The game-setup script interface: phase rules, match set-up, player setters, and the
// scripted front end's phases and script state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apptestfolder.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/replay/replayfile.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/mod/modsetup.h"
#include "networkstacktestsupport.h"
#include "support/wincondition.h"

using ::testing::HasSubstr;

namespace
{
// Runs the set-up script functions, first alone and then under the scripted front end. The first
// group feeds Lua text to a SetupScript whose phase and scenario lists the test sets by hand, and
// reads the resulting GameInfo. The second starts a ScriptedFrontEnd2 on a script file, steps it
// with Update, and reads its phase, exit code, pending quit and traces. Both look up races in the
// ModSetup installed as the global instance, which each teardown removes again before that object
// ends.
ScenarioInfo MakeScenario(const char* path, int32_t players)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(players);
    scenario.SetName(u"Sample Map");
    return scenario;
}

// Binds a SetupScript to a bare Lua state and an empty description and leaves it in the
// "SCRIPT_Before" phase, so a test can call the match set-up functions at once. No front end is
// involved: a test that needs another phase sets it itself.
class SetupScriptTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_setup.Register(m_state);
        // Only the two-player map can be set up. The maps for one and nine players are found by
        // name and then refused, which gives the tests a scenario that is listed but does not
        // load.
        m_setup.SetScenarioList(
            WorldManager::ScenarioList::TestAndMultiplayer,
            {MakeScenario("Data:Maps/Test/tiny", 1), MakeScenario("Data:Maps/PvP/Ashen_Ridge", 2),
             MakeScenario("Data:Maps/PvP/nine", 9)});
        // Hosting looks in this list, a skirmish in the one above.
        m_setup.SetScenarioList(WorldManager::ScenarioList::Multiplayer,
                                {MakeScenario("Data:Maps/PvP/Ashen_Ridge", 2)});
        m_setup.SetPhase(SetupScript::kPhaseBefore);
        // The first condition added is the one a new skirmish starts with, so id 7 is expected
        // there without the script naming it.
        m_mod.AddWinCondition(testsupport::WinCondition(7, "annihilate", u"Annihilate"));
        m_mod.AddWinCondition(testsupport::WinCondition(8, "points", u"Points"));
        // Race 3 is also what a slot gets when the script names a race the mod does not have.
        m_mod.AddRace({3, "ordovar", "", {}});
        m_mod.AddRace({5, "vael", "", {}});
        ModSetup::SetInstance(&m_mod);
    }
    void TearDown() override
    {
        // A hosting script installs the program's network set-up; the next test starts without.
        NetworkMatchSetup::Remove();
        // The instance points at m_mod, a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        ModSetup::SetInstance(nullptr);
        AppTestFolder::TearDown();
    }

    // Runs the text; "" on success, else the error.
    std::string Run(const char* text)
    {
        // The error comes back as text instead of failing here, so a test can expect a refusal and
        // match its message.
        return m_state.RunString(text, false) ? std::string() : m_state.GetLastError();
    }

    // Declared before m_setup, which is constructed on it and writes the match into it; members
    // are built in this order and destroyed in reverse.
    GameInfo m_info;
    Velloc m_state{"setup test", false};
    SetupScript m_setup{m_info, nullptr};
    ModSetup m_mod;
};

TEST_F(SetupScriptTest, PhaseRulesOfTheFunctions)
{
    // The match is filled in by hand so that the allowed player calls find valid slots. Its type
    // is a local one, so "StartMultiplayer" in its right phase gets past the phase rule and fails
    // on the network check.
    m_info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
    m_info.SetPlayerCount(2);
    m_info.ResetPlayer(0, GameInfo::LocalHuman);
    m_info.ResetPlayer(1, GameInfo::LocalComputer);
    constexpr const char* kOnlyBefore = "function can only be called in 'SCRIPT_Before'";
    constexpr const char* kNotBefore = "function can't be called in 'SCRIPT_Before'";
    constexpr const char* kNotAfter = "function can't be called in 'SCRIPT_After'";
    struct Case
    {
        const char* call;
        SetupScript::Phase phase;
        const char* error;  // null: allowed
    };
    // The rules show in pairs of rows: the seed can be set before but not during "SCRIPT_Connect",
    // the player count read after the match but not in "SCRIPT_Before". "SetPlayerTeam" is tried
    // in three phases and passes only in the connect phase, while "SetGameDifficulty" passes with
    // no phase at all.
    const Case cases[] = {
        {"SetRandomSeed(3)", SetupScript::kPhaseBefore, nullptr},
        {"SetRandomSeed(3)", SetupScript::kPhaseConnect, kOnlyBefore},
        {"SetScenarioScript('PvP/x')", SetupScript::kPhaseConnect, kOnlyBefore},
        {"Record('x')", SetupScript::kPhaseAfterGame, kOnlyBefore},
        {"SetAutoTeams(false, 0)", SetupScript::kPhaseConnect, kOnlyBefore},
        {"Login('a', 'b')", SetupScript::kPhaseConnect, kOnlyBefore},
        {"GetPlayerCount()", SetupScript::kPhaseBefore, kNotBefore},
        {"GetPlayerCount()", SetupScript::kPhaseAfterGame, nullptr},
        {"GetGameType()", SetupScript::kPhaseBefore, kNotBefore},
        {"SetPlayerTeam(0, 1)", SetupScript::kPhaseBefore, kNotBefore},
        {"SetPlayerTeam(0, 1)", SetupScript::kPhaseConnect, nullptr},
        {"SetPlayerTeam(0, 1)", SetupScript::kPhaseAfterGame, kNotAfter},
        {"SetPlayerToAI(1)", SetupScript::kPhaseAfterGame, kNotAfter},
        {"SetGameOption('abcd', 1)", SetupScript::kPhaseAfterGame, nullptr},
        {"SetGameDifficulty(2)", SetupScript::kPhaseNone, nullptr},
        {"StartMultiplayer()", SetupScript::kPhaseBefore,
         "function can only be called in 'SCRIPT_Connect'"},
        {"StartMultiplayer()", SetupScript::kPhaseConnect, "can only be called in a network game"},
    };
    for (const Case& c : cases)
    {
        // The phase is forced for each row, so the rows need not follow the order of a real
        // set-up.
        m_setup.SetPhase(c.phase);
        const std::string error = Run(c.call);
        if (c.error == nullptr)
        {
            EXPECT_EQ(error, "") << c.call;
        }
        else
        {
            EXPECT_THAT(error, HasSubstr(std::string("scripted front-end - ") + c.error))
                << c.call << " in phase " << c.phase;
        }
    }
}

// A local survival match: each slot's hero goes into the description, the local human's from
// the active progress (none without it), a computer's its race's hero with the defaults.
TEST_F(SetupScriptTest, SurvivalSlotsBringTheirHeroes)
{
    // The hero defaults and the tuning come from blueprints, so the sample data has to be loaded
    // before any loadout is made.
    testsupport::SampleBlueprints blueprints(testsupport::SampleDataFolder());
    ASSERT_TRUE(blueprints.IsLoaded());
    const BastionTuning tuning = BastionTuning::FromBlueprints();
    // Survival maps have a list of their own; "SetGameBastion" would not find this one among the
    // skirmish maps.
    m_setup.SetScenarioList(WorldManager::ScenarioList::Bastion,
                            {MakeScenario("Data:Maps/Bastion/survive01", 3)});

    ASSERT_EQ(Run("SetGameBastion('survive01')"), "");
    EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_BASTION);
    EXPECT_EQ(m_info.GetStartingWave(), 1);
    for (size_t i = 0; i < m_info.GetPlayerCount(); ++i)
    {
        EXPECT_FALSE(m_info.GetPlayer(i).heroLoadout.HasHero()) << i;  // no progress, no race
    }
    m_setup.SetPhase(SetupScript::kPhaseConnect);
    // Choosing the race is what gives a computer slot its hero; a moment ago all three slots had
    // none.
    ASSERT_EQ(Run("SetPlayerRace(1, 'ordovar'); SetPlayerRace(2, 'vael')"), "");
    // 3 is the id of "ordovar", the race just given to slot 1. The loadout is built with the same
    // tuning, so the two can be compared whole.
    const SlotHeroLoadout captain = MakeDefaultHeroLoadout(3, tuning);
    ASSERT_TRUE(captain.HasHero());
    EXPECT_EQ(captain.experience, 0u);
    EXPECT_EQ(m_info.GetPlayer(1).heroLoadout, captain);
    EXPECT_FALSE(m_info.GetPlayer(2).heroLoadout.HasHero());  // a race without a hero

    // With progress: its selected hero and starting wave.
    GameInfo second;
    // The first description already holds a match and would refuse another, so the case with
    // progress gets its own description, script and state.
    SetupScript withProgress{second, nullptr};
    Velloc state{"setup test 2", false};
    withProgress.Register(state);
    withProgress.SetScenarioList(WorldManager::ScenarioList::Bastion,
                                 {MakeScenario("Data:Maps/Bastion/survive01", 3)});
    withProgress.SetPhase(SetupScript::kPhaseBefore);
    BastionState progress;
    ASSERT_TRUE(progress.SetStartingWave(6));
    progress.SelectHero(progress.GetHeroRecord(1));
    // The progress keeps experience as a float; the slot's loadout holds the whole number 1700.
    progress.GetSelectedHero()->SetExperience(1700.0f);
    // The active progress is a global pointer to a local object. It is set only around the call
    // that reads it. The checks after it is cleared still hold, as the slot keeps its own loadout
    // and wave.
    BastionState::SetActive(&progress);
    ASSERT_TRUE(state.RunString("SetGameBastion('survive01')", false)) << state.GetLastError();
    BastionState::SetActive(nullptr);
    EXPECT_EQ(second.GetStartingWave(), 6);
    const SlotHeroLoadout& human = second.GetPlayer(0).heroLoadout;
    EXPECT_EQ(human.raceId, 3);
    EXPECT_EQ(human.experience, 1700u);
    EXPECT_EQ(human, MakeSlotHeroLoadout(*progress.GetSelectedHero(), tuning));

    // A skirmish brings no heroes.
    m_setup.SetPhase(SetupScript::kPhaseBefore);
    // An empty description lifts the "already been setup" refusal although m_setup is the same
    // object: the mark of a finished set-up is in the description.
    m_info = GameInfo();
    ASSERT_EQ(Run("SetGameSkirmish('ashen_ridge')"), "");
    m_setup.SetPhase(SetupScript::kPhaseConnect);
    ASSERT_EQ(Run("SetPlayerRace(1, 'ordovar')"), "");
    EXPECT_FALSE(m_info.GetPlayer(1).heroLoadout.HasHero());
}

TEST_F(SetupScriptTest, SkirmishTwiceKeepsTheFirstSetUp)
{
    // The seed serves as a witness: a second set-up that went through would not leave 42 in place.
    ASSERT_EQ(Run("SetGameSkirmish('ashen_ridge'); SetRandomSeed(42)"), "");
    EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
    ASSERT_EQ(m_info.GetPlayerCount(), 2u);
    EXPECT_EQ(m_info.GetPlayer(0).kind, GameInfo::LocalHuman);
    EXPECT_EQ(m_info.GetPlayer(0).name, u"Local Human");
    EXPECT_EQ(m_info.GetPlayer(1).kind, GameInfo::LocalComputer);
    EXPECT_EQ(m_info.GetPlayer(1).name, u"AI");
    EXPECT_EQ(m_info.GetPlayer(1).stats.counts[0], 1);
    // The library fills the slots: each slot's set-up position is its index.
    EXPECT_EQ(m_info.GetPlayer(0).setupPosition, 0);
    EXPECT_EQ(m_info.GetPlayer(1).setupPosition, 1);
    // The script added no win condition; this is the first of the mod's two.
    ASSERT_EQ(m_info.GetWinConditions().size(), 1u);
    EXPECT_EQ(m_info.GetWinConditions()[0].id, 7u);
    EXPECT_EQ(m_info.GetSessionName(), u"Sample Map");
    EXPECT_EQ(m_info.GetSyncCheckLevel(), 2);

    // The refusal comes before anything is written, so the seed and both slots of the first set-up
    // remain.
    EXPECT_THAT(Run("SetGameSkirmish('ashen_ridge')"),
                HasSubstr("scripted front-end - game has already been setup\n"));
    EXPECT_EQ(m_info.GetRandomSeed(), 42u);
    EXPECT_EQ(m_info.GetPlayerCount(), 2u);
}

TEST_F(SetupScriptTest, ScenarioThatDoesNotLoadLeavesTheDescriptionAsItWas)
{
    // Both maps are in the list, so the name is found and the failure comes later, at loading.
    // Type, slots and path must all stay empty, because a half-filled description would block the
    // next attempt.
    for (const char* scenario : {"tiny", "nine"})
    {
        const std::string call = std::string("SetGameSkirmish('") + scenario + "')";
        EXPECT_THAT(Run(call.c_str()),
                    HasSubstr("failure to load scenario (" + std::string(scenario) + ")"));
        EXPECT_EQ(m_info.GetGameType(), 0u);
        EXPECT_EQ(m_info.GetPlayerCount(), 0u);
        EXPECT_EQ(m_info.GetScenarioInfo().GetPath(), "");
    }
    // A name that is in no list is refused earlier and with a different message.
    EXPECT_THAT(Run("SetGameSkirmish('nowhere')"), HasSubstr("invalid MP scenario (nowhere)\n"));
    // The script can try again.
    EXPECT_EQ(Run("SetGameSkirmish('ASHEN_RIDGE')"), "");
    // The retry also shows that map names are matched without regard to case: "ASHEN_RIDGE" finds
    // "Ashen_Ridge".
    EXPECT_EQ(m_info.GetPlayerCount(), 2u);
}

// The set-up can give the map another scenario script: a safe path below the maps folder,
// never one that leaves it.
TEST_F(SetupScriptTest, AScenarioScriptIsASafePathBelowTheMaps)
{
    // The path itself is good here. Without a chosen scenario there is nothing to attach it to, so
    // the order of the two calls matters.
    EXPECT_THAT(Run("SetScenarioScript('PvP/ashen_ridge_skirmish')"),
                HasSubstr("no scenario to give a script (PvP/ashen_ridge_skirmish)"));
    ASSERT_EQ(Run("SetGameSkirmish('ashen_ridge')"), "");
    const std::string own = m_info.GetScenarioInfo().GetScriptPath();
    // Each entry breaks the rule in its own way: a parent step at the start, one in the middle, a
    // drive, an absolute path, a file alias, and no path at all.
    for (const char* bad : {"../PvP/x", "PvP/../../x", "C:/x", "/abs/x", "data:x", ""})
    {
        const std::string call = std::string("SetScenarioScript('") + bad + "')";
        EXPECT_THAT(Run(call.c_str()), HasSubstr("invalid scenario script (" + std::string(bad)))
            << bad;
        // A refused path leaves the map's own script in place.
        EXPECT_EQ(m_info.GetScenarioInfo().GetScriptPath(), own) << bad;
    }
    ASSERT_EQ(Run("SetScenarioScript('PvP/ashen_ridge_skirmish')"), "");
    // The given path is put behind the maps folder's prefix with its slashes as written. Only the
    // script changes; the map's own path stays the same.
    EXPECT_EQ(m_info.GetScenarioInfo().GetScriptPath(), "DATA:Maps\\PvP/ashen_ridge_skirmish");
    EXPECT_EQ(m_info.GetScenarioInfo().GetPath(), "Data:Maps/PvP/Ashen_Ridge");
}

TEST_F(SetupScriptTest, RecordNamesTheReplayAndSetsTheFlag)
{
    // Cleared first, so that the flag seen below can only come from "Record".
    m_info.SetRecordGame(false);
    ASSERT_EQ(Run("Record('x')"), "");
    EXPECT_EQ(m_setup.GetReplayName(), "playback:x.rec");
    EXPECT_TRUE(m_info.GetRecordGame());

    // 260 letters are too many for a file name. The refusal keeps the earlier name, so the match
    // would still be recorded as "x".
    const std::string tooLong = "Record('" + std::string(260, 'n') + "')";
    EXPECT_THAT(Run(tooLong.c_str()), HasSubstr("invalid file name '"));
    EXPECT_EQ(m_setup.GetReplayName(), "playback:x.rec");
}

TEST_F(SetupScriptTest, PlayerSettersAndGetters)
{
    ASSERT_EQ(Run("SetGameSkirmish('ashen_ridge')"), "");
    m_setup.SetPhase(SetupScript::kPhaseConnect);
    // The highest level is 3, so 4 is the first one above the range and -1 lies below it.
    EXPECT_THAT(Run("SetPlayerAIDifficulty(0, 4)"),
                HasSubstr("player ai difficulty level out of bounds"));
    EXPECT_THAT(Run("SetPlayerAIDifficulty(0, -1)"),
                HasSubstr("player ai difficulty level out of bounds"));
    EXPECT_EQ(Run("SetPlayerAIDifficulty(0, 3)"), "");
    EXPECT_EQ(m_info.GetPlayer(0).computerDifficulty, 3u);
    // The match has slots 0 and 1. Index 2 is one past the end, and a negative index is caught
    // too.
    EXPECT_THAT(Run("SetPlayerTeam(2, 1)"), HasSubstr("invalid player index (2)"));
    EXPECT_THAT(Run("SetPlayerTeam(-1, 1)"), HasSubstr("invalid player index (-1)"));
    // An unknown race is no script error: the slot silently gets the default race. A known one is
    // found in any letter case and stored under the mod's spelling.
    EXPECT_EQ(Run("SetPlayerRace(1, 'VAEL'); SetPlayerRace(0, 'nobody')"), "");
    EXPECT_EQ(m_info.GetPlayer(1).raceId, 5);
    EXPECT_EQ(m_info.GetPlayer(1).raceName, "vael");
    EXPECT_EQ(m_info.GetPlayer(0).raceId, 3);  // the default race
    EXPECT_EQ(Run("SetPlayerReady(1)"), "");
    // Ready can be set once for a slot; even the same call again is refused.
    EXPECT_THAT(Run("SetPlayerReady(1)"),
                HasSubstr("can't change player after it has been set to ready"));

    // The slots are rebuilt with the local human last. This way "GetPlayerLocalIndex" must answer
    // 2 and cannot pass by returning the first slot, and slot 1 is a player of another machine
    // that this one may not rename.
    m_info.ResetPlayer(0, GameInfo::LocalComputer);
    m_info.ResetPlayer(1, GameInfo::RemoteComputer);
    ASSERT_TRUE(m_info.SetPlayerCount(3));
    m_info.ResetPlayer(2, GameInfo::LocalHuman);
    ASSERT_EQ(Run("assert(GetPlayerLocalIndex() == 2); assert(GetPlayerType(1) == 1)"), "");
    EXPECT_THAT(Run("SetPlayerName(1, 'x')"), HasSubstr("can only change local player"));
    m_info.ResetPlayer(2, GameInfo::Open);
    EXPECT_THAT(Run("GetProfileName(2)"), HasSubstr("requesting name of missing player (2)"));
    // Slot 0 is a computer of this machine, so it passes the check for a local player and the
    // empty name is what gets refused.
    EXPECT_THAT(Run("SetPlayerName(0, '')"), HasSubstr("invalid player name"));
}

TEST_F(SetupScriptTest, OptionsAndNetworkGames)
{
    m_setup.SetPhase(SetupScript::kPhaseNone);
    // An option name must have exactly four characters, as it is packed into a 32-bit id; three
    // are refused.
    EXPECT_THAT(Run("SetOption('abc', 1)"), HasSubstr("Invalid game option (abc)"));
    EXPECT_EQ(Run("SetGameOption('ABCD', 5)"), "");
    // The characters are packed with the first one highest: 'A' 0x41, 'B' 0x42, 'C' 0x43, 'D' 0x44
    // give 0x41424344.
    const GameInfo::Option* option = m_info.FindOption(0x41424344u);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->choice, 5u);
    EXPECT_EQ(Run("assert(GetOption('ABCD') == 5)"), "");
    // A well-formed name that was not set gets the same message as a malformed one.
    EXPECT_THAT(Run("GetOption('WXYZ')"), HasSubstr("Invalid game option (WXYZ)"));

    m_info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    m_info.SetPlayerCount(2);
    m_setup.SetPhase(SetupScript::kPhaseConnect);
    // This is a network game without a session. The description has two slots, yet the script
    // counts none, and the team setter changes nothing and raises no error.
    EXPECT_EQ(Run("SetPlayerTeam(0, 3); assert(GetPlayerCount() == 0)"), "");
    EXPECT_EQ(m_info.GetPlayer(0).team, 0u);
    EXPECT_THAT(Run("GetPlayerType(0)"), HasSubstr("invalid player index (0)"));
    // Phase and game type are right this time, so the third condition, being the host, is the one
    // that fails.
    EXPECT_THAT(Run("StartMultiplayer()"), HasSubstr("can only be called by the host"));
}

TEST_F(SetupScriptTest, WinConditionsAndHosting)
{
    ASSERT_EQ(Run("SetGameSkirmish('ashen_ridge'); AddWinCondition('points'); "
                  "AddWinCondition('unknown')"),
              "");
    // The unknown name appends id 0, which the description drops as invalid.
    ASSERT_EQ(m_info.GetWinConditions().size(), 2u);
    // "points" is appended behind the skirmish's default condition, which stays at index 0.
    EXPECT_EQ(m_info.GetWinConditions()[1].id, 8u);

    // Declared before the hosting set-up, so the network stack is still there when that is
    // destroyed.
    TestNetworkStack network;
    GameInfo hosted;
    SetupScript host(hosted, nullptr);
    Velloc state("host", false);
    host.Register(state);
    host.SetScenarioList(WorldManager::ScenarioList::Multiplayer,
                         {MakeScenario("Data:Maps/PvP/Ashen_Ridge", 2)});
    host.SetPhase(SetupScript::kPhaseBefore);
    // The empty session name is refused before the description is touched; otherwise the next call
    // would be turned away as a second set-up.
    EXPECT_FALSE(state.RunString("SetGameHost('ashen_ridge', '')", false));
    EXPECT_THAT(state.GetLastError(), HasSubstr("invalid session name ()"));
    ASSERT_TRUE(state.RunString("SetGameHost('ashen_ridge', 'evening')", false));
    EXPECT_EQ(hosted.GetGameType(), GT_MULTIPLAYER_SKIRMISH);
    EXPECT_EQ(hosted.GetSessionName(), u"evening");
    EXPECT_EQ(hosted.GetPlayer(0).name, u"host");
    // A hosted match leaves the second slot open for someone to join, where a skirmish puts a
    // computer player.
    EXPECT_EQ(hosted.GetPlayer(1).kind, GameInfo::Open);
    EXPECT_TRUE(host.IsConnecting());
    EXPECT_TRUE(host.IsHosting());
}

TEST_F(SetupScriptTest, PlaybackWithoutAReplayIsRefused)
{
    EXPECT_THAT(Run("SetGamePlayback('missing')"),
                HasSubstr("unable to find playback file (missing)"));
    EXPECT_EQ(m_info.GetGameType(), 0u);
}

// A replay of another build or game data is refused saying so, with both numbers.
TEST_F(SetupScriptTest, PlaybackOfAnotherBuildOrGameDataSaysWhy)
{
    // A known checksum for this game's data makes the message predictable down to its digits:
    // 12345678.
    SetGameDataChecksumSource([] { return 0x12345678u; });
    std::filesystem::create_directories(m_root / "playback");
    ASSERT_TRUE(fs::FilePath::AddAlias("playback", "hd", (m_root / "playback").string(), 100));
    // Each replay differs in one field only. "other_data" has this build's number and
    // "other_build" this game's checksum, so each row can be refused for just one reason.
    const struct
    {
        const char* name;
        uint32_t build;
        uint32_t dataChecksum;
        const char* reason;
    } cases[] = {
        {"other_data", ReplayFile::kBuildNumber, 0x0BADF00Du,
         "unable to play the playback file (other_data): the replay was recorded with other "
         "game data (its data checksum 0BADF00D, this game's 12345678)"},
        {"other_build", ReplayFile::kBuildNumber + 1, 0x12345678u,
         "unable to play the playback file (other_build): the replay was recorded by build"},
    };
    for (const auto& replay : cases)
    {
        SCOPED_TRACE(replay.name);
        {
            // The block ends the stream's life, so the file is complete before "SetGamePlayback"
            // opens it. The header alone will do, because the refusal rests on its fields.
            fs::ByteStreamProxy stream = fs::FilePath::OpenStream(
                std::string("playback:") + replay.name + ".rec", fs::ByteStream::ModeWrite);
            ASSERT_TRUE(stream);
            ReplayHeader header = ReplayFile::MakeHeader();
            header.buildNumber = replay.build;
            header.dataChecksum = replay.dataChecksum;
            ReplayFile::WriteHeader(*stream.Get(), header);
        }
        EXPECT_THAT(Run((std::string("SetGamePlayback('") + replay.name + "')").c_str()),
                    HasSubstr(replay.reason));
        EXPECT_EQ(m_info.GetGameType(), 0u);
    }
    // The alias and the checksum source are global and are taken back for the next tests; the
    // alias also points into this test's folder.
    fs::FilePath::RemoveAlias("playback");
    SetGameDataChecksumSource(nullptr);
}

TEST_F(SetupScriptTest, ScriptStateHasOnlyTheGivenLibraries)
{
    // The math library is there without its random functions, so a script cannot draw numbers from
    // Lua's own generator.
    EXPECT_EQ(Run("assert(math.random == nil and math.randomseed == nil)"), "");
    EXPECT_EQ(Run("assert(math.floor(2.5) == 2 and string.len('ab') == 2 and table.concat)"), "");
    EXPECT_EQ(Run("assert(os == nil and io == nil and debug == nil and package == nil)"), "");
    EXPECT_EQ(Run("assert(GAMETYPE_Skirmish == 4 and GAMETYPE_Multi == 16)"), "");
}

// Prepares what the scripted front end expects around it: a profile manager writing below the test
// folder and a mod set-up with one race. Tests that choose a map also create the world manager,
// which holds the scenario lists here.
class ScriptedFrontEndTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        // Needed before any Start, which makes a profile named "ScriptedFE" the current one.
        ASSERT_TRUE(PlayerProfileMan::Create((m_root / "settings").string() + "/"));
        m_mod.AddRace({3, "ordovar", "", {}});
        ModSetup::SetInstance(&m_mod);
    }
    void TearDown() override
    {
        ModSetup::SetInstance(nullptr);
        PlayerProfileMan::Destroy();
        AppTestFolder::TearDown();
    }

    GameInfo m_info;
    ModSetup m_mod;
};

TEST_F(ScriptedFrontEndTest, PhasesRunInOrderAndStartTheGame)
{
    // The script notes its own calls in a table. The table stays in the front end's Lua state, so
    // the test can ask for the order afterwards.
    WriteFile("setup.lua", R"(
        calls = {}
        function SCRIPT_Before()
            calls[#calls + 1] = 'before'
            assert(dofile == nil and loadfile == nil)
            SetGameOption('ABCD', 1)
        end
        function SCRIPT_Connect() calls[#calls + 1] = 'connect' end
        function SCRIPT_GameStart() calls[#calls + 1] = 'start' end
    )");
    ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
    // Start loads the script but runs none of its phase functions; those wait for the first
    // Update.
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    EXPECT_EQ(frontEnd.GetPhase(), SetupScript::kPhaseInitialised);
    ASSERT_NE(PlayerProfileMan::Instance()->GetCurrentProfile(), nullptr);
    EXPECT_EQ(PlayerProfileMan::Instance()->GetCurrentProfile()->GetName(), u"ScriptedFE");
    frontEnd.Update(false, 0.0f);
    ASSERT_TRUE(
        frontEnd.GetState()->RunString("assert(table.concat(calls, ',') == 'before')", false))
        << frontEnd.GetState()->GetLastError();
    // No scenario was chosen: the set-up stops after 'SCRIPT_Before' and no game starts.
    EXPECT_EQ(frontEnd.GetGameStartCount(), 0);
    EXPECT_EQ(frontEnd.GetFailureExitCode(), ScriptedFrontEnd2::kExitBeforeSetup);
}

// A profile given up before the set-up runs: the script's set-up is refused.
TEST_F(ScriptedFrontEndTest, NoCurrentProfileStopsTheSetUp)
{
    // The script would pass the first step, so the exit code can only come from the profile check.
    WriteFile("setup.lua", "function SCRIPT_Before() return 1 end");
    ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    // Start has just made a profile current, so it has to be given up after Start and before the
    // Update that looks for it.
    PlayerProfileMan::Instance()->ReleaseCurrentProfile();
    frontEnd.Update(false, 0.0f);
    EXPECT_EQ(frontEnd.GetFailureExitCode(), ScriptedFrontEnd2::kExitNoProfile);
    EXPECT_TRUE(Traced("SFE -- started with no valid player profile"));
}

TEST_F(ScriptedFrontEndTest, ScriptErrorsStopTheSetUp)
{
    // "GetPlayerCount" is not allowed in this phase, which is an easy way to raise an error inside
    // the function.
    WriteFile("setup.lua", "function SCRIPT_Before() GetPlayerCount() end");
    ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    frontEnd.Update(false, 0.0f);
    EXPECT_EQ(frontEnd.GetFailureExitCode(), ScriptedFrontEnd2::kExitBeforeFailed);
    EXPECT_EQ(frontEnd.GetPhase(), SetupScript::kPhaseBefore);
    EXPECT_TRUE(Traced("function can't be called in 'SCRIPT_Before'"));

    WriteFile("broken.lua", "this is not lua");
    ScriptedFrontEnd2 broken("broken.lua", m_info, nullptr);
    // Start answers true even for a script that does not parse. The failure shows only in the exit
    // code and the trace, so a caller must not rely on the return value alone.
    EXPECT_TRUE(broken.Start(FESTART_First, nullptr));
    EXPECT_EQ(broken.GetFailureExitCode(), ScriptedFrontEnd2::kExitInitFailed);
    EXPECT_TRUE(Traced("SFE -- failed to initialize"));
}

// A hostile set-up script: each ends in a script error with its message, the set-up is
// refused, and nothing crashes or hangs.
TEST_F(ScriptedFrontEndTest, HostileSetUpScriptsAreRefused)
{
    // Small limits make the endless loop and the growing table end quickly. They are set before
    // the front ends of the loop below are created.
    SetSwitches({"-luaMemoryLimitMB", "8", "-luaInstructionBudget", "5000000"});
    // Each row runs into a different limit: pattern depth, pattern backtracking, instructions,
    // memory, the developer mode and the loader. In the memory row the appended length makes every
    // string different; Lua would otherwise share one copy and the table would grow far more
    // slowly.
    const struct
    {
        const char* body;
        const char* error;
    } cases[] = {
        {"string.rep('a', 100000):find(string.rep('a?', 100000))", "nested too deeply"},
        {"string.rep('a', 30):match(string.rep('a*', 30) .. 'b')", "too much backtracking"},
        {"while true do end", "instruction limit exceeded"},
        {"local t = {} while true do t[#t + 1] = string.rep('x', 4096) .. #t end",
         "not enough memory"},
        {"SendConsole('print(1)')", "console commands need the developer mode"},
        {"assert(loadstring(string.dump(function() end)))", "precompiled chunks are not accepted"},
    };
    for (const auto& entry : cases)
    {
        // The body is wrapped in a function, so the script itself loads and the error is raised by
        // the step. That is why the code is kExitBeforeFailed and not the one for a failed start.
        WriteFile("hostile.lua", std::string("function SCRIPT_Before() ") + entry.body + " end");
        ScriptedFrontEnd2 frontEnd("hostile.lua", m_info, nullptr);
        ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
        frontEnd.Update(false, 0.0f);
        EXPECT_EQ(frontEnd.GetFailureExitCode(), ScriptedFrontEnd2::kExitBeforeFailed)
            << entry.body;
        EXPECT_EQ(frontEnd.GetGameStartCount(), 0);
        // The trace is not cleared between rows. This is sound because the expected messages all
        // differ, so an earlier row cannot satisfy a later one.
        EXPECT_TRUE(Traced(entry.error)) << entry.body << ": " << ::testing::PrintToString(m_trace);
    }
}

// In the developer mode a set-up script's console command runs in the global state, whose
// loaders still refuse a precompiled chunk.
TEST_F(ScriptedFrontEndTest, ConsoleCommandsOfTheDeveloperModeLoadNoPrecompiledChunk)
{
    // Without this switch "SendConsole" itself is refused and nothing would reach the global
    // state.
    SetSwitches({"-dev"});
    ASSERT_TRUE(GlobalLua::Initialize());
    {
        // A separate state writes the precompiled chunk. If the chunk were ever run, it would set
        // "reached", which is looked for at the end.
        Velloc writer("writer", true);
        ASSERT_TRUE(writer.RunString("code = string.dump(function() reached = true end)"));
        std::string code;
        ASSERT_TRUE(writer.GetString("code", code));
        WriteFile("chunk.luac", code);
    }
    // Forward slashes are needed because the path ends up inside a quoted Lua string, where a
    // backslash would start an escape.
    const std::string path = (m_root / "install" / "chunk.luac").generic_string();
    WriteFile("console.lua",
              "function SCRIPT_Before() SendConsole([[dofile(']] .. chunk .. "
              "[[')]]) SendConsole('viaconsole = true') end");
    ScriptedFrontEnd2 frontEnd("console.lua", m_info, nullptr);
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    // The path is handed over as a global. The state exists only after Start, and the Update runs
    // the function that reads it, so the line belongs between the two.
    frontEnd.GetState()->SetString("chunk", path);
    frontEnd.Update(false, 0.0f);
    bool flag = false;
    // "viaconsole" is set by the second command, so the refused first one neither stopped the
    // script nor damaged the global state.
    EXPECT_TRUE(GlobalLua::GetState()->GetBoolean("viaconsole", flag));
    EXPECT_FALSE(GlobalLua::GetState()->GetBoolean("reached", flag));
    EXPECT_TRUE(Traced("precompiled chunks are not accepted")) << ::testing::PrintToString(m_trace);
    GlobalLua::Shutdown();
}

// The checks after "SCRIPT_Connect" on a chosen scenario, each with its exit code.
TEST_F(ScriptedFrontEndTest, ConnectStepFailuresQuitWithTheirCodes)
{
    // The function is left open on purpose of the table: a row's team mode is added and the loop
    // writes the closing "end".
    const std::string before = "function SCRIPT_Before() SetGameSkirmish('ashen_ridge') ";
    // Gives both slots the same race and marks them ready, which the row for teams by race depends
    // on.
    const std::string ready =
        "for i = 0, GetPlayerCount() - 1 do SetPlayerRace(i, 'ordovar'); SetPlayerReady(i) end ";
    // The rows get further one by one: an error in "SCRIPT_Connect", slots left unprepared, a team
    // set-up with one side, and a match spoilt at the very end. In the last row the teams are 0
    // and 1 after the connect step, then "SCRIPT_GameStart" moves player 1 to team 0 and only one
    // side is left.
    const struct
    {
        std::string teamMode;  // in "SCRIPT_Before"
        std::string connect;
        int32_t code;
        const char* trace;
        std::string gameStart = "";
    } cases[] = {
        {"", "error('no')", ScriptedFrontEnd2::kExitConnectFailed,
         "SFE -- 'SCRIPT_Connect' failure (setup.lua)"},
        {"", "", ScriptedFrontEnd2::kExitConnectSetup,
         "SFE -- game not setup correctly after call to 'SCRIPT_Connect'"},
        // Both armies of one race: teams by race leave a single team.
        {"SetTeamsByRace(true)", ready, ScriptedFrontEnd2::kExitTeamsSetup,
         "SFE -- teams not setup correctly after call to 'SCRIPT_Connect'"},
        // Valid after "SCRIPT_Connect", spoilt by "SCRIPT_GameStart".
        {"", ready + "SetPlayerTeam(0, 0); SetPlayerTeam(1, 1)",
         ScriptedFrontEnd2::kExitInvalidGame, "SFE -- Invalid gameinfo", "SetPlayerTeam(1, 0)"},
    };
    // The front end takes its scenarios from the world manager; there is no list set by hand as in
    // the tests above.
    WorldManager::Create();
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::TestAndMultiplayer,
                                          MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
    for (const auto& entry : cases)
    {
        m_trace.clear();
        WriteFile("setup.lua", before + entry.teamMode + " end\nfunction SCRIPT_Connect() " +
                                   entry.connect + " end\nfunction SCRIPT_GameStart() " +
                                   entry.gameStart + " end");
        ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
        ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
        frontEnd.Update(false, 0.0f);
        EXPECT_EQ(frontEnd.GetFailureExitCode(), entry.code)
            << entry.connect << ": " << ::testing::PrintToString(m_trace);
        EXPECT_TRUE(Traced(entry.trace)) << entry.connect;
        EXPECT_EQ(frontEnd.GetGameStartCount(), 0);
    }
    WorldManager::Destroy();
}

TEST_F(ScriptedFrontEndTest, ValidSkirmishStartsTheGameAndComesBackAfter)
{
    WorldManager::Create();
    ScenarioInfo map = MakeScenario("Data:Maps/PvP/ashen_ridge", 2);
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::TestAndMultiplayer, map);
    // The functions are defined in another order than they must run in, so the recorded sequence
    // comes from the phases and not from the file. Each player gets the team of its own index,
    // which makes two sides.
    WriteFile("setup.lua", R"(
        calls = {}
        function SCRIPT_Before() calls[#calls + 1] = 'before'; SetGameSkirmish('ashen_ridge'); SetRandomSeed(7) end
        function SCRIPT_GameStart() calls[#calls + 1] = 'start' end
        function SCRIPT_Connect()
            calls[#calls + 1] = 'connect'
            for i = 0, GetPlayerCount() - 1 do SetPlayerRace(i, 'ordovar'); SetPlayerTeam(i, i); SetPlayerReady(i) end
        end
    )");
    ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    // When no step fails, this one update runs all three functions and starts the game.
    frontEnd.Update(false, 0.0f);
    // The chosen map is in the description by now, so nothing below needs the world manager.
    WorldManager::Destroy();
    EXPECT_EQ(frontEnd.GetFailureExitCode(), 0) << ::testing::PrintToString(m_trace);
    EXPECT_EQ(frontEnd.GetGameStartCount(), 1);
    EXPECT_EQ(frontEnd.GetPhase(), SetupScript::kPhaseGameStarted);
    EXPECT_TRUE(frontEnd.GetState()->RunString(
        "assert(table.concat(calls, ',') == 'before,connect,start')", false))
        << frontEnd.GetState()->GetLastError();
    EXPECT_EQ(m_info.GetRandomSeed(), 7u);
    // The same front end and script state are used again after the match; only the phase moves on.
    ASSERT_TRUE(frontEnd.Start(FESTART_AfterGameStop, nullptr));
    EXPECT_EQ(frontEnd.GetPhase(), SetupScript::kPhaseAfterGame);
}
// Each start reason leaves the front end in its phase; reason 8 only ends the program.
TEST_F(ScriptedFrontEndTest, StartReasonsSetThePhase)
{
    WriteFile("setup.lua", "function SCRIPT_Before() return 1 end");
    // A restart depends on the description: with a match in it the front end goes straight to the
    // started game, without one it begins like a first start. The quit reason is the one row where
    // Start answers false.
    const struct
    {
        int32_t reason;
        bool setUp;  // a match set up before the start
        bool started;
        SetupScript::Phase phase;
    } cases[] = {
        {FESTART_First, false, true, SetupScript::kPhaseInitialised},
        {FESTART_AppRestartDevice, false, true, SetupScript::kPhaseInitialised},
        {ScriptedFrontEnd2::kStartReasonQuit, false, false, SetupScript::kPhaseNone},
        {FESTART_AfterGameStop, false, true, SetupScript::kPhaseAfterGame},
        {FESTART_AfterStopToPerfTest, false, true, SetupScript::kPhaseAfterGame},
        {FESTART_Restart, true, true, SetupScript::kPhaseGameStarted},
        {FESTART_Restart, false, true, SetupScript::kPhaseInitialised},
    };
    for (const auto& c : cases)
    {
        // Clears the match left by the row before; otherwise the last row would find the skirmish
        // of the restart above it.
        m_info.Reset();
        if (c.setUp)
        {
            // The game type alone is enough to count as a match that has been set up.
            m_info.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        }
        ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
        EXPECT_EQ(frontEnd.Start(c.reason, nullptr), c.started) << c.reason;
        EXPECT_EQ(frontEnd.IsStarted(), c.started) << c.reason;
        EXPECT_EQ(frontEnd.GetPhase(), c.phase) << c.reason;
        EXPECT_FALSE(frontEnd.IsQuitPending()) << c.reason;
        // Only the restart with a match gets here. The mod set-up's record must hold that match
        // again although no script function ran.
        if (c.phase == SetupScript::kPhaseGameStarted)
        {
            // The restarted match's description is the mod set-up's again.
            EXPECT_EQ(m_mod.GetRecord().gameType, static_cast<int32_t>(GT_SINGLEPLAYER_SKIRMISH));
        }
    }
    EXPECT_TRUE(Traced("SFE -- Beginning FE"));
}

// A quit is carried out by the next frame, after the performance test's results; nothing of
// the set-up runs once it was asked for.
TEST_F(ScriptedFrontEndTest, AQuitWaitsForTheNextFrame)
{
    // The counter is set when the file loads, so a 0 at the end means the script was loaded and
    // its function was not called.
    WriteFile("setup.lua", "calls = 0\nfunction SCRIPT_Before() calls = calls + 1 end");
    ScriptedFrontEnd2 frontEnd("setup.lua", m_info, nullptr);
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    // Only marks the quit, with code 0. No results are traced until the next update.
    frontEnd.Quit();
    EXPECT_TRUE(frontEnd.IsQuitPending());
    EXPECT_EQ(frontEnd.GetQuitCode(), 0);
    EXPECT_FALSE(Traced("== Performance Test Results =="));
    frontEnd.Update(false, 0.0f);
    EXPECT_FALSE(frontEnd.IsQuitPending());
    EXPECT_TRUE(Traced("== Performance Test Results =="));
    // The quit is no longer pending at this point, yet a further update must not take up the
    // set-up that was skipped.
    frontEnd.Update(false, 0.0f);
    EXPECT_TRUE(frontEnd.GetState()->RunString("assert(calls == 0)", false))
        << frontEnd.GetState()->GetLastError();

    // A failing step's quit waits as well, with the step's code.
    ScriptedFrontEnd2 refused("refused.lua", m_info, nullptr);
    // Written after the front end was constructed: the script is read by Start, not by the
    // constructor.
    WriteFile("refused.lua", "function SCRIPT_Before() return 0 end");
    ASSERT_TRUE(refused.Start(FESTART_First, nullptr));
    // This update runs the step and records its code; the next one carries out the quit.
    refused.Update(false, 0.0f);
    EXPECT_TRUE(refused.IsQuitPending());
    EXPECT_EQ(refused.GetQuitCode(), ScriptedFrontEnd2::kExitBeforeRefused);
    refused.Update(false, 0.0f);
    EXPECT_FALSE(refused.IsQuitPending());
}

// A hosted match's session is left once: traced by a quit and by the front end's end.
TEST_F(ScriptedFrontEndTest, TheLobbyIsLeftWhenTheFrontEndEnds)
{
    TestNetworkStack network;
    WorldManager::Create();
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                          MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
    // The script hosts a match and its network function answers false, so the front end is still
    // hosting when the test quits.
    WriteFile("host.lua", R"(
        function SCRIPT_Before() SetGameHost('ashen_ridge', 'evening') end
        function SCRIPT_NetUpdate() return false end
    )");
    ScriptedFrontEnd2 frontEnd("host.lua", m_info, nullptr);
    ASSERT_TRUE(frontEnd.Start(FESTART_First, nullptr));
    frontEnd.Update(false, 0.0f);
    WorldManager::Destroy();
    ASSERT_TRUE(frontEnd.IsHosting()) << ::testing::PrintToString(m_trace);
    EXPECT_FALSE(Traced("SFE -- unregistering from lobby"));
    frontEnd.Quit();
    EXPECT_TRUE(Traced("SFE -- unregistering from lobby"));
    // Cleared so that the lines expected next come from Shutdown and not from the quit before it.
    m_trace.clear();
    frontEnd.Shutdown(FESHUTDOWN_Quit);
    EXPECT_TRUE(Traced("SFE -- Ending FE"));
    EXPECT_TRUE(Traced("SFE -- unregistering from lobby"));
    EXPECT_FALSE(frontEnd.IsStarted());
    m_trace.clear();
    // The front end is no longer started, so a second Shutdown finds no lobby to leave.
    frontEnd.Shutdown(FESHUTDOWN_Quit);
    EXPECT_FALSE(Traced("SFE -- unregistering from lobby"));
}
}  // namespace
