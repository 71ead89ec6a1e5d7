// The saved-replay tab of the game history on its own description: the list made from the
// playback folder (plain names only, never the recorder's temporary replay, unreadable files
// left out, newest first), the type texts, the teams of a selected replay, the player popup,
// playing and deleting.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/input.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorysavedreplaypanel.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/replay/replayfile.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gameengine/worldmanager.h"
#include "game/scaleform/uidriver.h"
#include "gamehistorytestsupport.h"
#include "lobbytestsupport.h"
#include "support/uiinputroad.h"

namespace
{
using Panel = GameHistorySavedReplayPanel;

constexpr uint32_t kChecksum = 0x5EED0101;
uint32_t TestChecksum()
{
    return kChecksum;
}

ScenarioInfo Map(const std::string& path, int32_t players, const std::u16string& name)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetFileType(1);
    scenario.SetMaxPlayers(players);
    scenario.SetName(name);
    return scenario;
}

const ScenarioInfo kDuel = Map("data:maps/pvp/twin_fords", 2, u"Twin Fords");
const ScenarioInfo kFour = Map("data:maps/pvp/ashen_ridge", 4, u"Ashen Ridge");
const ScenarioInfo kSix = Map("data:maps/pvp/six_wells", 6, u"Six Wells");
const ScenarioInfo kEight = Map("data:maps/pvp/great_plain", 8, u"Great Plain");
const ScenarioInfo kOdd = Map("data:maps/pvp/three_ways", 3, u"Three Ways");
const ScenarioInfo kMelee = Map("data:maps/freeforall/melee", 6, u"Melee");
const ScenarioInfo kPair = Map("data:maps/freeforall/pair", 2, u"Pair");
const ScenarioInfo kFive = Map("data:maps/pvp/five_stones", 5, u"Five Stones");

struct Player
{
    GameInfo::PlayerKind kind;
    uint32_t team;
    uint64_t userId;
    std::u16string name;
    uint8_t race = 0;
};

// A replay file's bytes as the recorder writes its start: header and description.
std::string ReplayBytes(const ScenarioInfo& map, const std::u16string& name,
                        const std::vector<Player>& players)
{
    GameInfo info;
    info.SetGameType(GT_MULTIPLAYER_SKIRMISH);
    info.SetScenario(map);
    info.SetSessionName(name);
    info.SetPlayerCount(players.size());
    for (size_t i = 0; i < players.size(); ++i)
    {
        GameInfo::PlayerInfo& player = info.GetPlayer(i);
        player.kind = players[i].kind;
        player.team = players[i].team;
        player.userId = players[i].userId;
        player.name = players[i].name;
        player.raceId = players[i].race;
        player.raceName = players[i].race == 0 ? "ordovars" : "vesk";
        player.playerId = 1000 + static_cast<int32_t>(i);
        player.onlineLevel = 10 + static_cast<int32_t>(i);
    }
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(4096));
    ReplayFile::WriteHeader(stream, ReplayFile::MakeHeader());
    ReplayFile::WriteChunks(stream, 0, info);
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetBufferLength());
}

const std::vector<Player> kTwoHumans = {{GameInfo::LocalHuman, 0, 501, u"Ada"},
                                        {GameInfo::RemoteHuman, 1, 502, u"Bo", 1}};

class ReplayPanelTest : public historytest::HistoryScreens
{
protected:
    void SetUp() override
    {
        HistoryScreens::SetUp();
        ASSERT_TRUE(fs::FilePath::AddAlias("playback", "historytest", m_folder.Path(), 100));
        WorldManager::Create();
        for (const ScenarioInfo& map : {kDuel, kFour, kSix, kEight, kOdd, kMelee})
        {
            WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer, map);
        }
        SetGameDataChecksumSource(&TestChecksum);
        heroes.races = {{u"Ordovars", {}}, {u"Vesk", {}}};
        FEHelpers::HeroListSource::SetInstance(&heroes);
    }
    void TearDown() override
    {
        FEHelpers::HeroListSource::SetInstance(nullptr);
        SetGameDataChecksumSource(nullptr);
        WorldManager::Destroy();
        fs::FilePath::RemoveAlias("playback");
        HistoryScreens::TearDown();
    }

    // Writes a file of the playback folder, last written `age` seconds before now.
    std::string Write(const std::string& name, const std::string& bytes, int age = 0)
    {
        std::string path = m_folder.Write(name, bytes);
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
        return path;
    }
    std::string WriteReplay(const std::string& name, int age, const ScenarioInfo& map = kDuel,
                            const std::vector<Player>& players = kTwoHumans)
    {
        return Write(name, ReplayBytes(map, std::u16string(name.begin(), name.end()), players),
                     age);
    }

    // The texts of the last "Receive_PopulateReplayList".
    std::vector<std::u16string> ListTexts() const
    {
        const auto calls = Calls("gamehistory_replays", "Receive_PopulateReplayList");
        std::vector<std::u16string> texts;
        if (!calls.empty())
        {
            for (const GFxStoredValue& arg : calls.back().args)
            {
                texts.push_back(arg.GetStringW());
            }
        }
        return texts;
    }
    // Team index and name of each "Receive_PopulateSlot".
    std::vector<std::pair<int, std::u16string>> Slots() const
    {
        std::vector<std::pair<int, std::u16string>> slots;
        for (const GFxJournalEntry& call : Calls("gamehistory_replays", "Receive_PopulateSlot"))
        {
            slots.emplace_back(static_cast<int>(call.args[0].GetNumber()),
                               call.args[2].GetStringW());
        }
        return slots;
    }

    testsupport::TempFolder m_folder;
    lobbytest::FakeHeroes heroes;
};

TEST_F(ReplayPanelTest, AnEmptyFolderGivesOneEmptyList)
{
    Panel panel(nullptr);
    panel.Initialize({});
    const auto calls = Calls("gamehistory_replays", "Receive_PopulateReplayList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].args.empty());
    EXPECT_TRUE(panel.GetReplays().empty());
    EXPECT_EQ(panel.GetSelectedReplay(), Panel::kNoSelection);
}

// Only plain replay names of the folder are listed, newest first; the recorder's temporary
// replay, other files, unreadable headers and names that are no plain file names never are.
TEST_F(ReplayPanelTest, TheListHoldsReadableSavedReplaysNewestFirst)
{
    WriteReplay("old.rec", 300);
    WriteReplay("new.rec", 10);
    WriteReplay("middle.rec", 100);
    WriteReplay("temp.rec", 0);
    WriteReplay("TEMP.REC", 0);
    WriteReplay("notes.txt", 0);
    WriteReplay("odd\\name.rec", 0);  // a separator inside the file name
    Write("junk.rec", "not a replay", 0);
    std::filesystem::create_directories(m_folder.File("folder.rec"));

    Panel panel(nullptr);
    panel.Initialize({});
    ASSERT_EQ(panel.GetReplays().size(), 3u);
    EXPECT_EQ(ListTexts().size(), 9u);
    const std::vector<std::u16string> texts = ListTexts();
    EXPECT_EQ(texts[0], u"new.rec");
    EXPECT_EQ(texts[3], u"middle.rec");
    EXPECT_EQ(texts[6], u"old.rec");
    EXPECT_EQ(texts[2], u"1 vs 1");
    for (const ReplayListEntry& replay : panel.GetReplays())
    {
        EXPECT_TRUE(IsSavedReplayPath(replay.filePath)) << replay.filePath;
    }
}

TEST(SavedReplayPaths, OnlyPlainNamesInThePlaybackFolder)
{
    const std::pair<const char*, bool> cases[] = {
        {"playback:match.rec", true},
        {"PLAYBACK:Match.REC", true},
        {"playback:temp.rec", false},
        {"playback:Temp.Rec", false},
        {"playback:..\\up.rec", false},
        {"playback:sub/deep.rec", false},
        {"playback:sub\\deep.rec", false},
        {"data:match.rec", false},
        {"playback:match.txt", false},
        {"playback:.rec", false},
        {"playback:c:\\x.rec", false},
        {"playback:bell\a.rec", false},
        {"match.rec", false},
        {"", false},
    };
    for (const auto& [path, listed] : cases)
    {
        EXPECT_EQ(IsSavedReplayPath(path), listed) << path;
    }
}

TEST_F(ReplayPanelTest, TheTypeTextFollowsTheMap)
{
    // A free-for-all map whatever its player count; other counts than 2, 4, 6 and 8 none.
    const std::pair<const ScenarioInfo*, uint32_t> cases[] = {
        {&kDuel, 559052}, {&kFour, 559053}, {&kSix, 559054},   {&kEight, 559055},
        {&kOdd, 0},       {&kFive, 0},      {&kMelee, 555101}, {&kPair, 555101},
    };
    for (const auto& [map, text] : cases)
    {
        ReplayListEntry replay;
        replay.scenario = *map;
        LocString label(u"stale");
        Panel::GetGameTypeLabel(replay, label);
        EXPECT_EQ(label.GetID(), text) << map->GetPath();
        EXPECT_EQ(label.IsEmpty(), text == 0) << map->GetPath();
    }
    // A six-player map that is no free-for-all map: "3 vs 3" in the list.
    WriteReplay("six.rec", 0, kSix);
    Panel panel(nullptr);
    panel.Initialize({});
    ASSERT_EQ(ListTexts().size(), 3u);
    EXPECT_EQ(ListTexts()[2], u"3 vs 3");
}

// Six teams on a free-for-all map, two on any other: the players of teams 2 to 5 are then not
// shown. Computers show without user and number; observers and open slots never.
TEST_F(ReplayPanelTest, AFreeForAllReplayShowsSixTeamsAnyOtherTwo)
{
    const std::vector<Player> players = {
        {GameInfo::RemoteHuman, 5, 605, u"Fay"},   {GameInfo::LocalHuman, 0, 600, u"Ann"},
        {GameInfo::RemoteComputer, 3, 0, u"Cpu"},  {GameInfo::LocalObserver, 1, 700, u"Obs"},
        {GameInfo::RemoteHuman, 1, 601, u"Ben"},   {GameInfo::Open, 2, 0, u""},
        {GameInfo::LocalComputer, 2, 0, u"Local"},
    };
    WriteReplay("melee.rec", 20, kMelee, players);
    WriteReplay("wells.rec", 10, kSix, players);
    Panel panel(nullptr);
    panel.Initialize({});
    ASSERT_EQ(panel.GetReplays().size(), 2u);

    panel.OnEntryClick("1");  // the older: the free-for-all replay
    EXPECT_EQ(Calls("gamehistory_replays", "Receive_FreeForAllSetup").back().args[0].GetBool(),
              true);
    const std::vector<std::pair<int, std::u16string>> all = {
        {0, u"Ann"}, {1, u"Ben"}, {2, u"Local"}, {3, u"Cpu"}, {5, u"Fay"}};
    EXPECT_EQ(Slots(), all);
    EXPECT_EQ(panel.GetShownPlayers(), (std::vector<uint64_t>{600, 601, 0, 0, 605}));
    EXPECT_EQ(panel.GetTeams()[3][0].number, 0);
    EXPECT_EQ(panel.GetTeams()[0][0].number, 11);
    EXPECT_EQ(panel.GetMapName(), u"Melee");
    EXPECT_EQ(Calls("gamehistory_replays", "Receive_MapInfo").back().args.size(), 1u);

    ClearJournal("gamehistory_replays");
    panel.OnEntryClick("0");
    EXPECT_EQ(Calls("gamehistory_replays", "Receive_FreeForAllSetup").back().args[0].GetBool(),
              false);
    const std::vector<std::pair<int, std::u16string>> two = {{0, u"Ann"}, {1, u"Ben"}};
    EXPECT_EQ(Slots(), two);

    // Outside the list: the same two teams again, no map and no set-up call.
    ClearJournal("gamehistory_replays");
    panel.OnEntryClick("7");
    EXPECT_EQ(panel.GetSelectedReplay(), 7);
    EXPECT_EQ(Slots(), two);
    EXPECT_EQ(CallCount("gamehistory_replays", "Receive_MapInfo"), 0u);
    EXPECT_EQ(CallCount("gamehistory_replays", "Receive_FreeForAllSetup"), 0u);
    // A text that is no number changes nothing and plays nothing.
    services.sounds.clear();
    panel.OnEntryClick("x1");
    EXPECT_EQ(panel.GetSelectedReplay(), 7);
    EXPECT_TRUE(services.sounds.empty());
}

// A player click opens the popup of the first entry with the shown user id, only while
// online; a position whose id no entry has (a computer's 0 here), outside the list or not a
// number opens nothing.
TEST_F(ReplayPanelTest, APlayerClickWithoutAMatchOpensNothing)
{
    const std::vector<Player> players = {{GameInfo::LocalHuman, 0, 501, u"First"},
                                         {GameInfo::RemoteComputer, 1, 0, u"Cpu"},
                                         {GameInfo::LocalObserver, 1, 501, u"Second"}};
    WriteReplay("duel.rec", 0, kDuel, players);
    Panel panel(nullptr);
    panel.Initialize({});
    panel.OnEntryClick("0");
    ASSERT_EQ(panel.GetShownPlayers(), (std::vector<uint64_t>{501, 0}));
    account.online = true;
    for (const char* text : {"1", "2", "-1", "x"})
    {
        panel.OnClickPlayerName(text);
        EXPECT_EQ(Popup().GetItemCount(), 0u) << text;
    }
    account.online = false;
    panel.OnClickPlayerName("0");
    EXPECT_EQ(Popup().GetItemCount(), 0u);
    account.online = true;
    panel.OnClickPlayerName("0x0");  // read as "%i" reads it
    EXPECT_EQ(Popup().GetTitle().GetText(), u"First");
    EXPECT_GT(Popup().GetItemCount(), 0u);
}

// Play: a replay that checks out jumps (sound 14) and asks for the playback; a damaged one, or
// an application that refuses it, shows the failure message. Nothing without a selection.
TEST_F(ReplayPanelTest, PlayingAsksTheApplicationOrShowsTheFailure)
{
    const std::string good = WriteReplay("good.rec", 10);
    WriteReplay("bad.rec", 20);
    Panel panel(nullptr);
    panel.Initialize({});
    ASSERT_EQ(panel.GetReplays().size(), 2u);

    panel.OnClickLoadReplay("");
    EXPECT_TRUE(services.played.empty());
    EXPECT_FALSE(boxes.HasMessageBoxes());

    panel.OnEntryDoubleClick("0");
    ASSERT_EQ(services.played.size(), 1u);
    EXPECT_TRUE(fs::FilePath::ArePathsEqual(services.played[0], "playback:good.rec"));
    EXPECT_EQ(services.sounds.back(), 14);
    EXPECT_EQ(panel.GetSelectedReplay(), 0);

    // The other file is spoilt after the list was read.
    Write("bad.rec", "spoilt", 20);
    services.sounds.clear();
    panel.OnEntryClick("1");
    panel.OnClickLoadReplay("");
    EXPECT_EQ(services.played.size(), 1u);
    EXPECT_EQ(services.sounds, (std::vector<int32_t>{2, 2}));
    ASSERT_EQ(boxes.GetBoxCount(), 1u);
    boxes.DeleteAllMessageBoxes();

    services.playbackStarts = false;
    EXPECT_FALSE(panel.PlayReplay(0));
    EXPECT_EQ(services.played.size(), 2u);
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    boxes.DeleteAllMessageBoxes();
    EXPECT_TRUE(std::filesystem::exists(good));
}

// The list's order compares the files' last write times, newest first; a file whose time
// cannot be read (gone, or a path too long to be resolved as it is) counts as the oldest.
TEST_F(ReplayPanelTest, NewerFirstOrdersByTheFilesTimes)
{
    WriteReplay("new.rec", 10);
    WriteReplay("old.rec", 300);
    WriteReplay("same.rec", 10);
    const auto entry = [](const std::string& path)
    {
        ReplayListEntry replay;
        replay.filePath = path;
        return replay;
    };
    const std::string longPath = "playback:" + std::string(251, 'a') + ".rec";  // 264
    const struct
    {
        const char* a;
        std::string b;
        bool aFirst;
    } cases[] = {
        {"playback:new.rec", "playback:old.rec", true},
        {"playback:old.rec", "playback:new.rec", false},
        {"playback:old.rec", "playback:gone.rec", true},
        {"playback:gone.rec", "playback:old.rec", false},
        {"playback:old.rec", longPath, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Panel::NewerFirst(entry(c.a), entry(c.b)), c.aFirst) << c.a << " " << c.b;
    }
    // Equal times: neither comes first.
    const auto equalNew = std::filesystem::last_write_time(m_folder.File("new.rec"));
    std::filesystem::last_write_time(m_folder.File("same.rec"), equalNew);
    EXPECT_FALSE(Panel::NewerFirst(entry("playback:new.rec"), entry("playback:same.rec")));
    EXPECT_FALSE(Panel::NewerFirst(entry("playback:same.rec"), entry("playback:new.rec")));
}

// A double-click selects its row before the replay is checked: a file spoilt after the list
// was read stays selected, plays nothing and shows the failure message.
TEST_F(ReplayPanelTest, ADoubleClickSelectsEvenAReplayThatCannotPlay)
{
    for (int i = 0; i < 4; ++i)
    {
        WriteReplay("r" + std::to_string(i) + ".rec", 10 + 10 * i);
    }
    Panel panel(nullptr);
    panel.Initialize({});
    ASSERT_EQ(panel.GetReplays().size(), 4u);
    Write("r3.rec", "spoilt", 40);
    panel.OnEntryDoubleClick("3");
    EXPECT_EQ(panel.GetSelectedReplay(), 3);
    EXPECT_TRUE(services.played.empty());
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    boxes.DeleteAllMessageBoxes();
    // A text that is no decimal number selects nothing.
    for (const char* text : {"x", "", "0x1"})
    {
        panel.OnEntryDoubleClick(text);
        EXPECT_EQ(panel.GetSelectedReplay(), 3) << text;
    }
    EXPECT_TRUE(services.played.empty());
}

TEST(ParseSlotIndexTest, ReadsOneIntegerInAnyCBase)
{
    const struct
    {
        const char* text;
        bool read;
        int32_t index;
    } cases[] = {
        {"12", true, 12},   {"010", true, 8},     {"0x1f", true, 31},         {" -3", true, -3},
        {"2 ", true, 2},    {"", false, -1},      {"x", false, -1},           {"1x", false, -1},
        {"099", false, -1}, {nullptr, false, -1}, {"99999999999", false, -1},
    };
    for (const auto& c : cases)
    {
        int32_t index = 77;
        EXPECT_EQ(GameHistory::ParseSlotIndex(c.text, index), c.read) << (c.text ? c.text : "null");
        EXPECT_EQ(index, c.index) << (c.text ? c.text : "null");
    }
}

// Delete asks first; button 2 keeps the file, button 1 removes it, rebuilds the list and
// clears the selection. A file gone meanwhile shows the failure and keeps both.
TEST_F(ReplayPanelTest, DeletingAsksThenRemovesTheFileAndRebuildsTheList)
{
    const std::string first = WriteReplay("first.rec", 10);
    const std::string second = WriteReplay("second.rec", 20);
    Panel panel(nullptr);
    panel.Initialize({});
    panel.OnClickDeleteReplay("");
    EXPECT_FALSE(boxes.HasMessageBoxes());  // nothing selected
    EXPECT_FALSE(panel.DeleteReplay(0));
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_FALSE(boxes.HasMessageBoxes());

    panel.OnEntryClick("0");
    panel.OnClickDeleteReplay("");
    ASSERT_EQ(boxes.GetBoxCount(), 1u);
    boxes.Answer(2);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(panel.GetSelectedReplay(), 0);

    panel.OnClickDeleteReplay("");
    boxes.Answer(1);
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(panel.GetSelectedReplay(), Panel::kNoSelection);
    ASSERT_EQ(ListTexts().size(), 3u);
    EXPECT_EQ(ListTexts()[0], u"second.rec");

    panel.OnEntryClick("0");
    std::filesystem::remove(second);
    panel.OnClickDeleteReplay("");
    boxes.Answer(1);
    EXPECT_EQ(panel.GetSelectedReplay(), 0);
    EXPECT_EQ(panel.GetReplays().size(), 1u);
    EXPECT_EQ(boxes.GetBoxCount(), 1u);  // the failure message
    boxes.DeleteAllMessageBoxes();
}

// A panel that goes while its question is open takes the question with it.
TEST_F(ReplayPanelTest, AQuestionLeftOpenGoesWithThePanel)
{
    WriteReplay("only.rec", 0);
    {
        Panel panel(nullptr);
        panel.Initialize({});
        panel.OnEntryClick("0");
        panel.OnClickDeleteReplay("");
        ASSERT_EQ(boxes.GetBoxCount(), 1u);
    }
    EXPECT_FALSE(boxes.HasMessageBoxes());
}
}  // namespace

namespace
{
// The game history screen reached as the front end moves between screens, over the sample
// data's movies and the program's input road: the replays tab is clicked, the newest replay
// selected and played.
class HistoryScreenRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Net::NetworkManager::InstallForTests(&m_network);
        MonitorServices::SetInstance(&m_services);
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("historyscreentest"));
        ASSERT_TRUE(fs::FilePath::AddAlias("playback", "historyroad", m_folder.Path(), 100));
        WorldManager::Create();
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer, kDuel);
        SetGameDataChecksumSource(&TestChecksum);
        m_heroes.races = {{u"Ordovars", {}}, {u"Vesk", {}}};
        FEHelpers::HeroListSource::SetInstance(&m_heroes);
        m_forms = new FormManager();
        SFMovieManager::Instance()->AddMovie(m_forms, FormScreenMovie::kLayer);
        SFMovieManager::Instance()->Update(0.0f);
        ASSERT_TRUE(m_forms->HasMovieView());
    }
    void TearDown() override
    {
        FEHelpers::HeroListSource::SetInstance(nullptr);
        SetGameDataChecksumSource(nullptr);
        WorldManager::Destroy();
        fs::FilePath::RemoveAlias("playback");
        testsupport::CloseUIInputRoad("historyscreentest");
        MonitorServices::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
    }
    testsupport::TempFolder m_folder;
    testsupport::TempFolder m_accountFolder;
    historytest::HistoryAccount m_account{m_accountFolder.Path()};
    historytest::FakeLeaderboard m_leaderboard;
    historytest::HistoryNetwork m_network{m_account, m_leaderboard};
    historytest::HistoryServices m_services;
    lobbytest::FakeHeroes m_heroes;
    FormManager* m_forms = nullptr;  // owned by the movie manager
};

TEST_F(HistoryScreenRoadTest, TheReplaysTabPlaysTheNewestReplay)
{
    m_folder.Write("older.rec", ReplayBytes(kDuel, u"Older", kTwoHumans));
    std::filesystem::last_write_time(
        m_folder.File("older.rec"),
        std::filesystem::file_time_type::clock::now() - std::chrono::seconds(60));
    m_folder.Write("newest.rec", ReplayBytes(kDuel, u"Newest", kTwoHumans));
    m_forms->SetStartScreen("gamehistory_tabs");
    TransitionToScreen("gamehistory_tabs");
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/gamehistory_tabs' }\n"
        "step { after = 5, click = 'gamehistory_tabs:/tab_replays' }\n"
        "step { after = 1, wait = 'ui/movies/front_end/gamehistory_replays' }\n"
        "step { after = 0, expect = 'Receive_PopulateReplayList', movie = "
        "'gamehistory_replays', count = 1 }\n"
        "step { after = 2, click = 'gamehistory_replays:/list_mc/entry_0' }\n"
        "step { after = 0, expect = 'Receive_MapInfo', movie = 'gamehistory_replays', "
        "args = { 'Twin Fords' }, frames = 10 }\n"
        "step { after = 2, click = 'gamehistory_replays:/button_play' }\n");
    testsupport::RunUIFrames(driver, 120);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    ASSERT_EQ(m_services.played.size(), 1u);
    EXPECT_TRUE(fs::FilePath::ArePathsEqual(m_services.played[0], "playback:newest.rec"));
    EXPECT_TRUE(driver.Finish());
}

// The back button is the return to the main menu: the menu comes back with its plain-return
// data, and that transition completes, so the menu takes clicks again.
TEST_F(HistoryScreenRoadTest, BackReturnsToTheMainMenuThroughACompletedTransition)
{
    m_account.localUser = 5;
    m_account.online = true;
    m_forms->SetStartScreen("gamehistory_tabs");
    TransitionToScreen("gamehistory_tabs");
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/gamehistory_tabs' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/gamehistory_stats', frames = 60 }\n"
        "step { after = 30, click = 'gamehistory_tabs:/tab_leaderboard' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/gamehistory_leaderboard', frames = 60 }\n"
        "step { after = 30, click = 'gamehistory_leaderboard:/filters_mc/filter_0' }\n"
        "step { after = 30, click = 'gamehistory_tabs:/button_back' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/main_menu', frames = 60 }\n"
        "step { after = 0, expect = 'Receive_SetExpandedState', movie = 'main_menu', "
        "args = { '0' }, count = 1 }\n");
    testsupport::RunUIFrames(driver, 150);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    std::string screen;
    EXPECT_TRUE(GetTransitionCurrentScreen(screen));
    EXPECT_EQ(screen, "main_menu");
    EXPECT_FALSE(IsInScreenTransition());
    EXPECT_TRUE(driver.Finish());
}
}  // namespace
