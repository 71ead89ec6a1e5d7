// The game list played from its description over a network of fakes: the rows it sends, a
// row's click and double click, the join button, the host name through the input box and the
// word filter, the column sort, the answers of a join or host, and the main menu's way in.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/platform/options.h"
#include "game/app/networkstacktestsupport.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "game/scaleform/uidriver.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchoptions.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/uiinputroad.h"

namespace
{
constexpr const char* kGameListMovie = AFL2_SAMPLE_DATA "/UI/movies/front_end/game_list_movie.uid";

// The advertisement service: the lists the test sets, and the joins asked of it.
class FakeAdvertisements : public Net::AdvertisementInterface
{
public:
    void SetCompatibilityInfo(const Net::StringTriple&) override {}
    void GetCompatibilityInfo(Net::StringTriple& out) const override { out = compatibility; }
    bool GetAdvertisements(int32_t listKind, std::vector<Net::AdvertisementInfo>& out) override
    {
        out = listKind == kListLocalNetwork ? local : online;
        return true;
    }
    bool FindAdvertisement(uint64_t, Net::AdvertisementInfo&) override { return false; }
    void RefreshAdvertisements() override { ++refreshes; }
    void ClearAdvertisements() override {}
    void Join(const Net::AdvertisementInfo&) override {}
    void JoinWithPassword(const Net::AdvertisementInfo&, const std::u16string&) override {}
    void Host(uint32_t, const std::u16string&, const std::u16string&, uint32_t, int32_t,
              const std::vector<uint64_t>&) override
    {
    }
    void HostPrivate(uint32_t, const std::u16string&, const std::u16string&, uint32_t,
                     int32_t) override
    {
    }
    void HostWithPassword(uint32_t, const std::u16string&, const std::u16string&, uint32_t, int32_t,
                          const std::u16string&) override
    {
    }

    std::vector<Net::AdvertisementInfo> online;
    std::vector<Net::AdvertisementInfo> local;
    Net::StringTriple compatibility;
    int32_t refreshes = 0;
};

// The account: online or not, signed in or not, the names it caches and the texts it was
// asked to check.
class FakeAccount : public Net::LocalAccount
{
public:
    FakeAccount() : LocalAccount({}) {}
    bool IsConnected() const override { return connected; }
    bool IsSignedIn(int32_t userIndex) const override { return userIndex == 0 && signedIn; }
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        if (userIndex != 0 || !profile)
        {
            return false;
        }
        out = Net::UserInfo();
        out.name = u"Vell";
        out.userID = 7;
        return true;
    }
    bool GetUserNameByID(uint64_t userID, std::u16string& out) override
    {
        const auto found = names.find(userID);
        out = found != names.end() ? found->second : std::u16string();
        return found != names.end();
    }
    void VerifyString(const std::u16string& text) override { verified.push_back(text); }

    bool connected = false;
    bool signedIn = true;
    bool profile = true;
    std::map<uint64_t, std::u16string> names;
    std::vector<std::u16string> verified;
};

// The match layer: idle or busy, with a description of eight slots; records the host's
// slot and options writes.
class FakeMatch : public Net::NoMatch
{
public:
    FakeMatch() { info.slots.resize(8); }
    bool IsIdle() const override { return idle; }
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        out = info;
        return true;
    }
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t team, uint8_t hero, uint8_t race,
                    uint8_t difficulty, const std::vector<uint8_t>*, bool, bool) override
    {
        slots.push_back({slot, status, team, hero, race, difficulty});
        return status;
    }
    void SetOptions(const std::string& text) override { options.push_back(text); }

    bool idle = true;
    Net::MatchInfo info;
    std::vector<std::vector<int32_t>> slots;
    std::vector<std::string> options;
};

class FakeNetwork : public Net::NetworkManager
{
public:
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::AdvertisementInterface* GetAdvertisementInterface() override { return &advertisements; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }

    FakeAccount account;
    FakeAdvertisements advertisements;
    FakeMatch match;
};

// The monitors' services with the sounds kept here.
class ListServices : public MonitorServicesImpl
{
public:
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    void SetMouseInputEnabled(bool) override {}
    bool GetLocalSetting(const char* key, int32_t& out) override
    {
        if (std::string(key) != MainMenuForm::kPvpDemoSetting)
        {
            return false;
        }
        out = 0;  // the multiplayer question is turned off
        return true;
    }
    std::vector<int32_t> sounds;
};

Net::MatchSlotInfo Slot(int32_t status, uint64_t user, std::u16string name = {})
{
    Net::MatchSlotInfo slot;
    slot.status = status;
    slot.userID = user;
    slot.name = std::move(name);
    return slot;
}

// The match of the count example: 6 players at most, three user-held player slots, a computer,
// an observer and a closed observer slot.
Net::AdvertisementInfo CountExample(std::u16string name = u"Count example")
{
    Net::AdvertisementInfo advertisement;
    advertisement.sessionName = std::move(name);
    advertisement.mapName = u"six_wells";
    advertisement.maxPlayerCount = 6;
    advertisement.hostUserID = 31;
    advertisement.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    advertisement.options = Net::MatchOptions().ToText();  // victory condition 0
    advertisement.slots = {Slot(Net::kSlotPlayer, 31, u"Host"), Slot(Net::kSlotPlayer, 32),
                           Slot(Net::kSlotPlayer, 33),          Slot(Net::kSlotComputer, 0),
                           Slot(Net::kSlotPlayer, 0),           Slot(Net::kSlotPlayer, 0),
                           Slot(Net::kSlotObserver, 34),        Slot(Net::kSlotClosedObserver, 0)};
    return advertisement;
}

ScenarioInfo MakeScenario(const std::string& path, int32_t maxPlayers)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(maxPlayers);
    scenario.SetFileType(1);
    return scenario;
}

// The calls of a movie's journal with the given name, each as its arguments in text.
std::vector<std::vector<std::string>> CallArgs(SFMovie* movie, const std::string& name)
{
    std::vector<std::vector<std::string>> calls;
    if (movie == nullptr)
    {
        return calls;
    }
    const GFxPtr<GFxMovieView> held(movie->GetMovieView());
    const auto* view = dynamic_cast<const GFxMovieViewImpl*>(held.Get());
    if (view == nullptr)
    {
        return calls;
    }
    view->GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind != GFxJournalKind::Invoke || entry.name != name)
            {
                return;
            }
            std::vector<std::string> args;
            for (const GFxStoredValue& arg : entry.args)
            {
                switch (arg.GetType())
                {
                    case GFxValue::Boolean:
                        args.push_back(arg.GetBool() ? "true" : "false");
                        break;
                    case GFxValue::Number:
                        args.push_back(std::to_string(static_cast<long long>(arg.GetNumber())));
                        break;
                    case GFxValue::StringW:
                        args.push_back(
                            std::string(arg.GetStringW().begin(), arg.GetStringW().end()));
                        break;
                    default:
                        args.push_back(arg.GetString());
                        break;
                }
            }
            calls.push_back(std::move(args));
        });
    return calls;
}

std::string Narrow(const LocString& text)
{
    const std::u16string wide(text.c_str());
    return std::string(wide.begin(), wide.end());
}

class GameListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MonitorServices::SetInstance(&m_services);
        Net::NetworkManager::InstallForTests(&m_network);
        ModWinCondition annihilation;
        annihilation.name = "annihilation";
        annihilation.title = u"Annihilation";
        annihilation.primaryColour = 0xFF102030;
        annihilation.secondaryColour = 0xFF405060;
        m_mod = std::make_unique<ModSetup>();
        m_mod->AddWinCondition(annihilation);
        ModSetup::SetInstance(m_mod.get());
        WorldManager::Create();
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::TestAndMultiplayer,
                                              MakeScenario("Data:Maps/Test/six_wells", 6));
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                              MakeScenario("Data:Maps/PvP/twin_peaks", 4));
        ASSERT_NO_FATAL_FAILURE(testsupport::OpenUIInputRoad("gamelisttest"));
        SFMovieManager* movies = SFMovieManager::Instance();
        m_forms = new FormManager();
        movies->AddMovie(m_forms, 2);
        m_boxes = new FEMessageBoxManager(&m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        MessageBoxManager::SetFrontEnd(m_boxes);
        m_inputs = new InputBoxManager(&m_modal);
        m_inputs->SetVisibleQuiet(false);
        movies->AddMovie(m_inputs, InputBoxManager::kLayer);
        movies->Update(0.0f);
    }
    void TearDown() override
    {
        PlayerProfileMan::Destroy();
        MessageBoxManager::SetFrontEnd(nullptr);
        testsupport::CloseUIInputRoad("gamelisttest");
        WorldManager::Destroy();
        Net::NetworkManager::InstallForTests(nullptr);
        ModSetup::SetInstance(nullptr);
        m_mod.reset();
        MonitorServices::SetInstance(nullptr);
    }
    // A fresh screen over fresh fakes.
    void Restart()
    {
        TearDown();
        m_network.account.connected = false;
        m_network.account.signedIn = true;
        m_network.account.profile = true;
        m_network.account.verified.clear();
        m_network.advertisements = FakeAdvertisements();
        m_network.match = FakeMatch();
        hosted.clear();
        joined.clear();
        SetUp();
    }

    // The list as the transition shows it, with the test's host and join.
    GameListForm* ShowList(int32_t listKind, bool programJoin = false)
    {
        m_forms->SetStartScreen(GameListForm::kFormId);
        TransitionToScreenWithCallback(GameListForm::kFormId, new GameListForm::InitData(listKind));
        auto* list = dynamic_cast<GameListForm*>(m_forms->FindForm(GameListForm::kFormId));
        if (list != nullptr)
        {
            list->SetHostFunction(
                [this](int32_t listKind, const std::u16string& name, const std::u16string& map)
                {
                    hosted.push_back({listKind, name, map});
                    return hostAccepted;
                });
            if (!programJoin)
            {
                list->SetJoinFunction([this](const Net::AdvertisementInfo& advertisement)
                                      { joined.push_back(advertisement.sessionName); });
            }
        }
        return list;
    }

    // A current profile in the test's folder.
    PlayerProfile& MakeProfile()
    {
        EXPECT_TRUE(PlayerProfileMan::Create(m_folder.Path() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Vell");
        EXPECT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Vell"));
        return *PlayerProfileMan::Instance()->GetCurrentProfile();
    }

    static SFMovie* Screen() { return FormScreenMovie::Find(GameListForm::kFormId); }
    // Clicks the column until the list sorts by it in that direction.
    static void SortBy(GameListForm& list, int32_t column, bool ascending)
    {
        const std::string text = std::to_string(column);
        list.OnClickColumn(text.c_str());
        if (list.IsSortAscending() != ascending)
        {
            list.OnClickColumn(text.c_str());
        }
    }
    static std::vector<std::string> Names(const std::vector<Net::AdvertisementInfo>& rows)
    {
        std::vector<std::string> names;
        for (const Net::AdvertisementInfo& row : rows)
        {
            names.emplace_back(row.sessionName.begin(), row.sessionName.end());
        }
        return names;
    }
    SFMovie* InputBox() const { return m_inputs; }

    // The titles of the message boxes created, in order.
    std::vector<std::string> BoxTitles() const
    {
        std::vector<std::string> titles;
        for (const std::vector<std::string>& args : CallArgs(m_boxes, "Receive_CreateMessageBox"))
        {
            titles.push_back(args.empty() ? "" : args[0]);
        }
        return titles;
    }
    // The texts of the message boxes created, in order.
    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const std::vector<std::string>& args : CallArgs(m_boxes, "Receive_CreateMessageBox"))
        {
            texts.push_back(args.size() < 2 ? "" : args[1]);
        }
        return texts;
    }
    static std::string Text(uint32_t id) { return Narrow(Localizer::GetString(id)); }

    testsupport::TempFolder m_folder;
    ListServices m_services;
    FakeNetwork m_network;
    std::unique_ptr<ModSetup> m_mod;
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;  // the movies are the movie manager's
    FEMessageBoxManager* m_boxes = nullptr;
    InputBoxManager* m_inputs = nullptr;
    struct Hosted
    {
        int32_t listKind;
        std::u16string name;
        std::u16string map;
    };
    std::vector<Hosted> hosted;
    bool hostAccepted = true;
    std::vector<std::u16string> joined;
};

// ---------------------------------------------------------------------------------------------
// Rows

TEST(GameListRows, PlacesOfARow)
{
    struct Case
    {
        const char* what;
        Net::AdvertisementInfo advertisement;
        uint32_t users, observers, closedObservers, closedOrComputers;
    };
    Net::AdvertisementInfo closedAndEmpty;
    closedAndEmpty.slots = {Slot(Net::kSlotClosed, 0), Slot(Net::kSlotPlayer, 0),
                            Slot(Net::kSlotObserver, 0), Slot(Net::kSlotClosedObserver, 0)};
    Net::AdvertisementInfo unknownStatus;
    unknownStatus.slots = {Slot(3, 40), Slot(4, 41), Slot(Net::kSlotClosedObserver, 42)};
    const Case cases[] = {
        {"the count example", CountExample(), 3, 1, 1, 1},
        // A closed player slot counts with the computers; open slots count nowhere.
        {"closed and open", closedAndEmpty, 0, 0, 1, 1},
        {"statuses 3 and 4 count nowhere", unknownStatus, 0, 0, 1, 0},
        {"no slots", Net::AdvertisementInfo(), 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The counters start from 0 whatever they held.
        uint32_t observers = 9;
        uint32_t closedObservers = 9;
        uint32_t closedOrComputers = 9;
        EXPECT_EQ(
            CountAdvertisementSlots(c.advertisement, observers, closedObservers, closedOrComputers),
            c.users);
        EXPECT_EQ(observers, c.observers);
        EXPECT_EQ(closedObservers, c.closedObservers);
        EXPECT_EQ(closedOrComputers, c.closedOrComputers);
    }
}

TEST(GameListRows, AnEntryIndexIsOneDecimalNumber)
{
    struct Case
    {
        const char* text;
        bool read;
        int32_t index;
    };
    const Case cases[] = {
        {"3", true, 3}, {"-1", true, -1}, {"2;5", true, 2}, {"x", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t index = 99;
        EXPECT_EQ(GameListForm::ParseEntryIndex(c.text, index), c.read);
        EXPECT_EQ(index, c.index);
    }
    int32_t index = 99;
    EXPECT_FALSE(GameListForm::ParseEntryIndex(nullptr, index));
    EXPECT_EQ(index, 0);
}

// An unreadable options text leaves each answer as it was and traces with the query's name,
// the version, the maximum players and the text.
TEST(GameListRows, AnUnreadableOptionsTextLeavesTheAnswerAndTraces)
{
    Net::AdvertisementInfo advertisement = CountExample();
    advertisement.options = "not options";
    const std::string details =
        " has been unable to read options from MatchAdvertisementInfo. Here are some details... "
        "Version: 17, Max Players: 6, Game Options: not options";
    for (const char* query : {"GetWinConditionName()", "GetWinConditionPrimaryColour()",
                              "GetWinConditionSecondaryColour()"})
    {
        SCOPED_TRACE(query);
        testsupport::TraceCapture traces(query);
        LocString name(u"kept");
        uint32_t colour = 7;
        const std::string which(query);
        if (which == "GetWinConditionName()")
        {
            GetWinConditionName(name, advertisement);
        }
        else if (which == "GetWinConditionPrimaryColour()")
        {
            GetWinConditionPrimaryColour(colour, advertisement);
        }
        else
        {
            GetWinConditionSecondaryColour(colour, advertisement);
        }
        EXPECT_EQ(name.GetText(), u"kept");
        EXPECT_EQ(colour, 7u);
        EXPECT_EQ(traces.Count(which + details), 1u);
    }
}

// ---------------------------------------------------------------------------------------------
// The screen

// Names compare ignoring the case of A to Z, both ways; a prefix sorts first.
TEST_F(GameListTest, NamesCompareIgnoringCase)
{
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    const auto named = [](std::u16string name)
    {
        Net::AdvertisementInfo advertisement = CountExample(std::move(name));
        return advertisement;
    };
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool ascending, descending;  // whether a sorts first
    };
    const Case cases[] = {
        {u"alpha", u"Beta", true, false},
        {u"Beta", u"alpha", false, true},
        {u"ab", u"AB c", true, false},
    };
    for (const Case& c : cases)
    {
        for (const bool ascending : {true, false})
        {
            std::vector<Net::AdvertisementInfo> rows = {named(c.b), named(c.a)};
            SortBy(*list, GameListForm::Column_Name, ascending);
            list->SortGameList(rows);
            EXPECT_EQ(rows[0].sessionName == c.a, ascending ? c.ascending : c.descending)
                << std::string(rows[0].sessionName.begin(), rows[0].sessionName.end());
        }
    }
}

// The players column: the maximum first, then the player slots users hold (computers not
// counted), either way.
TEST_F(GameListTest, PlayersSortByMaximumThenUserHeldSlots)
{
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    const auto match = [](const char16_t* name, uint32_t maxPlayers, int32_t users)
    {
        Net::AdvertisementInfo advertisement = CountExample(name);
        advertisement.maxPlayerCount = maxPlayers;
        advertisement.slots.clear();
        for (int32_t i = 0; i < users; ++i)
        {
            advertisement.slots.push_back(Slot(Net::kSlotPlayer, 100 + static_cast<uint64_t>(i)));
        }
        advertisement.slots.push_back(Slot(Net::kSlotComputer, 0));
        advertisement.slots.push_back(Slot(Net::kSlotComputer, 0));
        return advertisement;
    };
    for (const bool ascending : {true, false})
    {
        SCOPED_TRACE(ascending);
        std::vector<Net::AdvertisementInfo> rows = {match(u"6/2", 6, 2), match(u"4/3", 4, 3),
                                                    match(u"6/1", 6, 1)};
        SortBy(*list, GameListForm::Column_Players, ascending);
        list->SortGameList(rows);
        EXPECT_EQ(Names(rows), ascending ? (std::vector<std::string>{"4/3", "6/1", "6/2"})
                                         : (std::vector<std::string>{"6/2", "6/1", "4/3"}));
    }
}

// The list opens on the list of its init data with its title, the host button enabled and
// the rows of the count example.
TEST_F(GameListTest, ShowSendsTheRowsOfItsList)
{
    for (const uint8_t local : {1, 0})
    {
        SCOPED_TRACE(local);
        Restart();
        m_network.advertisements.local = {CountExample()};
        m_network.advertisements.online = {CountExample(u"Online match")};
        GameListForm* list = ShowList(local);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->IsLocalNetwork(), local == 1);
        EXPECT_EQ(m_network.advertisements.refreshes, 1);
        EXPECT_EQ(CallArgs(Screen(), "Receive_SetHostButtonEnabled"),
                  std::vector<std::vector<std::string>>{{"true"}});
        const auto rows = CallArgs(Screen(), "Receive_PopulateGameList");
        ASSERT_EQ(rows.size(), 1u);
        // The selected index, the title, then eleven values: name, map, host, victory
        // condition and its two colours, players, maximum, observers, free places, available.
        const std::vector<std::string> expected = {
            "-1",  // nothing selected yet
            Text(local == 1 ? GameListForm::kLocalNetworkListTitle
                            : GameListForm::kOnlineListTitle),
            local == 1 ? "Count example" : "Online match",
            "six_wells",
            "Host",  // not cached: the host's own slot names him
            "Annihilation",
            std::to_string(0xFF102030u),
            std::to_string(0xFF405060u),
            "4",
            "6",
            "1",
            "1",
            "true"};
        EXPECT_EQ(rows[0], expected);
    }
}

// The lists are asked for at the show and again every five seconds; a change of the list
// sends the rows again.
TEST_F(GameListTest, TheListIsAskedForAgainAndFollowed)
{
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(m_network.advertisements.refreshes, 1);
    list->OnUpdate(4.0f);
    EXPECT_EQ(m_network.advertisements.refreshes, 1);
    EXPECT_EQ(CallArgs(Screen(), "Receive_PopulateGameList").size(), 1u);
    m_network.advertisements.local = {CountExample()};
    list->OnUpdate(1.0f);
    EXPECT_EQ(m_network.advertisements.refreshes, 2);
    EXPECT_EQ(list->GetAdvertisements().size(), 1u);
    list->OnUpdate(0.1f);  // unchanged: nothing sent
    EXPECT_EQ(CallArgs(Screen(), "Receive_PopulateGameList").size(), 2u);
}

// A row clicked once shows its details; clicked twice in quick succession it is joined; a
// second click after the double-click time is a click again.
TEST_F(GameListTest, ADoubleClickJoinsARow)
{
    struct Case
    {
        const char* what;
        int32_t gap;  // UI frames between the clicks; 0: one click
        size_t joins;
    };
    const Case cases[] = {
        {"one click", 0, 0},
        {"double click", 3, 1},
        {"two slow clicks", 40, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        m_network.advertisements.local = {CountExample()};
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        std::string script =
            "step { frame = 1, wait = 'ui/movies/front_end/game_list_movie' }\n"
            "step { frame = 2, click = 'game_list_movie:/row_0' }\n";
        if (c.gap > 0)
        {
            script += "step { after = " + std::to_string(c.gap) +
                      ", click = 'game_list_movie:/row_0' }\n";
        }
        UIDriver driver = testsupport::Driver(script);
        testsupport::RunUIFrames(driver, 60);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        EXPECT_EQ(joined.size(), c.joins);
        EXPECT_EQ(list->IsJoinPending(), c.joins == 1);
        EXPECT_EQ(list->GetJoiningBoxId() != -1, c.joins == 1);
        EXPECT_EQ(BoxTitles().size(), c.joins);
        if (c.joins == 1)
        {
            EXPECT_EQ(BoxTitles()[0], Text(GameListForm::kJoiningTitle));
        }
        const auto details = CallArgs(Screen(), "Receive_PopulateGameDetails");
        ASSERT_FALSE(details.empty());
        EXPECT_EQ(details[0][1], "Count example");
    }
}

// The join button joins the selected row only while the match layer is idle and nothing is
// joined or hosted; the network kinds have their own conditions.
TEST_F(GameListTest, JoinWaitsForAnIdleMatchAndItsNetworkKind)
{
    struct Case
    {
        const char* what;
        uint32_t serviceType;
        bool idle, signedIn, profile;
        size_t joins;
    };
    const Case cases[] = {
        {"local network", Net::AdvertisementInfo::kServiceLocalNetwork, true, true, true, 1},
        {"hosting or joining", Net::AdvertisementInfo::kServiceLocalNetwork, false, true, true, 0},
        {"local network without a profile", Net::AdvertisementInfo::kServiceLocalNetwork, true,
         true, false, 0},
        {"online", Net::AdvertisementInfo::kServiceLobby, true, true, true, 1},
        {"online, not signed in", Net::AdvertisementInfo::kServiceLobby, true, false, true, 0},
        {"another kind", Net::AdvertisementInfo::kServiceNone, true, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Net::AdvertisementInfo advertisement = CountExample();
        advertisement.serviceType = c.serviceType;
        m_network.advertisements.local = {advertisement};
        m_network.match.idle = c.idle;
        m_network.account.signedIn = c.signedIn;
        m_network.account.profile = c.profile;
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        list->OnEntryClick("0");
        list->OnClickJoin("");
        EXPECT_EQ(joined.size(), c.joins);
        EXPECT_EQ(BoxTitles().size(), c.joins);
    }
}

// While a join or host waits for its answer nothing else is joined: the joining box refuses
// the join button, and a double click does not start a second join.
TEST_F(GameListTest, NoJoinWhileHosting)
{
    m_network.advertisements.local = {CountExample()};
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    list->Host(u"Fort");
    ASSERT_NE(list->GetHostingBoxId(), -1);
    testsupport::TraceCapture traces("GameListForm::");
    list->OnClickJoin("");
    list->OnEntryDoubleClick("0");
    EXPECT_TRUE(joined.empty());
    EXPECT_EQ(traces.Count("GameListForm::OnClickJoin - ignored. There is a message box."), 1u);
    EXPECT_EQ(BoxTitles(), std::vector<std::string>{Text(GameListForm::kJoiningTitle)});
}

// The name column sorts ignoring case, ascending first; the same column again turns it.
TEST_F(GameListTest, AColumnClickSortsCaseBlind)
{
    Net::AdvertisementInfo beta = CountExample(u"beta");
    Net::AdvertisementInfo alpha = CountExample(u"Alpha");
    Net::AdvertisementInfo gamma = CountExample(u"GAMMA");
    m_network.advertisements.local = {beta, gamma, alpha};
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    const auto names = [list]()
    {
        std::vector<std::u16string> out;
        for (const Net::AdvertisementInfo& advertisement : list->GetAdvertisements())
        {
            out.push_back(advertisement.sessionName);
        }
        return out;
    };
    // No column yet: the service's order, shown as column -1 descending.
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"beta", u"GAMMA", u"Alpha"}));
    EXPECT_EQ(CallArgs(Screen(), "Receive_ShowSort").back(),
              (std::vector<std::string>{"-1", "false"}));
    m_services.sounds.clear();
    list->OnClickColumn("0");
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA"}));
    list->OnClickColumn("0");
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"GAMMA", u"beta", u"Alpha"}));
    EXPECT_EQ(CallArgs(Screen(), "Receive_ShowSort").back(),
              (std::vector<std::string>{"0", "false"}));
    list->OnClickColumn("5");
    EXPECT_EQ(list->GetSortColumn(), GameListForm::Column_Players);
    EXPECT_TRUE(list->IsSortAscending());
    EXPECT_EQ(CallArgs(Screen(), "Receive_ShowSort").back(),
              (std::vector<std::string>{"5", "true"}));
    // Each click plays the click and refreshes the rows; a text that is no number does nothing.
    EXPECT_EQ(m_services.sounds, (std::vector<int32_t>(3, GameListForm::kClickSound)));
    const size_t sent = CallArgs(Screen(), "Receive_PopulateGameList").size();
    list->OnClickColumn("name");
    EXPECT_EQ(CallArgs(Screen(), "Receive_PopulateGameList").size(), sent);
    EXPECT_EQ(list->GetSortColumn(), GameListForm::Column_Players);
}

// The host button asks for a name: cancelled, the button is enabled again; an empty name asks
// again with 9110573; a name is hosted without its outer blanks.
TEST_F(GameListTest, TheHostNameIsAskedAgainWhenEmpty)
{
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    UIDriver driver = testsupport::Driver(
        "step { frame = 1, wait = 'ui/movies/front_end/game_list_movie' }\n"
        "step { frame = 2, click = 'game_list_movie:/button_host' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/input_box', frames = 30 }\n"
        "step { after = 1, click = 'input_box:/button_close' }\n"
        "step { after = 2, click = 'game_list_movie:/button_host' }\n"
        "step { after = 0, wait = 'ui/movies/front_end/input_box', frames = 30 }\n"
        "step { after = 1, click = 'input_box:/button_ok' }\n"
        "step { after = 2, click = 'input_box:/entry/input' }\n"
        "step { after = 1, text = '  Fort  ' }\n"
        "step { after = 1, click = 'input_box:/button_ok' }\n");
    testsupport::RunUIFrames(driver, 80);
    ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
    EXPECT_TRUE(driver.IsDone());
    std::vector<std::string> prompts;
    for (const std::vector<std::string>& args : CallArgs(InputBox(), "Receive_PopulateInputBox"))
    {
        ASSERT_EQ(args.size(), 3u);
        EXPECT_EQ(args[0], Text(GameListForm::kHostNameTitle));
        EXPECT_EQ(args[2], "64");
        prompts.push_back(args[1]);
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{Text(GameListForm::kHostNameText),
                                                 Text(GameListForm::kHostNameText),
                                                 Text(GameListForm::kHostNameAgainText)}));
    EXPECT_EQ(CallArgs(Screen(), "Receive_SetHostButtonEnabled"),
              (std::vector<std::vector<std::string>>{{"true"}, {"false"}, {"true"}, {"false"}}));
    ASSERT_EQ(hosted.size(), 1u);
    EXPECT_EQ(hosted[0].listKind, GameListForm::kListLocalNetwork);
    EXPECT_EQ(hosted[0].name, u"Fort");
    EXPECT_TRUE(m_network.account.verified.empty());
    EXPECT_NE(list->GetHostingBoxId(), -1);
    EXPECT_TRUE(list->GetPendingHostName().empty());
}

// Online the name goes to the word filter first: a replaced word asks again, a clean name is
// hosted; either way the pending name is emptied.
TEST_F(GameListTest, OnlineTheNamePassesTheWordFilter)
{
    struct Case
    {
        const char* what;
        bool flagged;
        size_t hosts;
        size_t prompts;  // input boxes asked for after the filter's answer
    };
    const Case cases[] = {{"clean", false, 1, 0}, {"a word replaced", true, 0, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        m_network.account.connected = true;
        GameListForm* list = ShowList(0);
        ASSERT_NE(list, nullptr);
        list->OnHostNameEntered(1, LocString(u" Fort "));
        EXPECT_EQ(m_network.account.verified, std::vector<std::u16string>{u"Fort"});
        EXPECT_TRUE(hosted.empty());
        const size_t before = CallArgs(InputBox(), "Receive_PopulateInputBox").size();
        Net::ListenerRegistry::Instance().DispatchEvent(Net::VerifyStringEvent(u"Fort", c.flagged));
        EXPECT_EQ(hosted.size(), c.hosts);
        EXPECT_TRUE(list->GetPendingHostName().empty());
        const auto prompts = CallArgs(InputBox(), "Receive_PopulateInputBox");
        ASSERT_EQ(prompts.size(), before + c.prompts);
        if (c.prompts == 1)
        {
            EXPECT_EQ(prompts.back()[1], Text(GameListForm::kHostNameAgainText));
        }
        // A second answer without a pending name changes nothing.
        Net::ListenerRegistry::Instance().DispatchEvent(Net::VerifyStringEvent(u"Fort", false));
        EXPECT_EQ(hosted.size(), c.hosts);
    }
}

// Without online play no word filter can answer: the online list hosts the name at once as
// the local network's does, instead of waiting for an answer that never comes.
TEST_F(GameListTest, WithoutOnlinePlayTheNameIsHostedAtOnce)
{
    GameListForm* list = ShowList(0);
    ASSERT_NE(list, nullptr);
    list->OnHostNameEntered(1, LocString(u"Fort"));
    EXPECT_TRUE(m_network.account.verified.empty());
    ASSERT_EQ(hosted.size(), 1u);
    EXPECT_EQ(hosted[0].listKind, GameListForm::kListOnline);
    EXPECT_EQ(hosted[0].name, u"Fort");
    EXPECT_NE(list->GetHostingBoxId(), -1);
}

// The program's join goes through a network game set-up of its own: one left from an earlier
// match is replaced once the match layer is idle; while it is busy nothing is joined and the
// set-up stays.
TEST_F(GameListTest, TheProgramsJoinReplacesAFinishedSetup)
{
    for (const bool idle : {true, false})
    {
        SCOPED_TRACE(idle);
        Restart();
        TestNetworkStack stack;
        std::string error;
        auto earlier = std::make_unique<NetworkMatchSetup>(NetworkMatchSetup::ProgramStack());
        ASSERT_TRUE(earlier->JoinAddress("127.0.0.1:40999", error)) << error;
        const NetworkMatchSetup* left = earlier.get();
        ASSERT_TRUE(NetworkMatchSetup::Install(std::move(earlier)));
        m_network.advertisements.local = {CountExample()};
        m_network.match.idle = idle;
        GameListForm* list = ShowList(1, true);
        ASSERT_NE(list, nullptr);
        list->OnEntryDoubleClick("0");
        ASSERT_NE(NetworkMatchSetup::Instance(), nullptr);
        EXPECT_EQ(NetworkMatchSetup::Instance() != left, idle);
        EXPECT_EQ(list->IsJoinPending(), idle);
        EXPECT_EQ(BoxTitles(), idle ? std::vector<std::string>{Text(GameListForm::kJoiningTitle)}
                                    : std::vector<std::string>{});
        NetworkMatchSetup::Remove();
    }
}

// The answers of a join or host: the joining box closes; success opens the set-up screen (a
// host resets its eight slots and publishes the default options first); failure says so and
// the list stays.
TEST_F(GameListTest, AnswersOpenTheSetupOrReportTheFailure)
{
    struct Case
    {
        const char* what;
        bool host;
        bool succeeded;
    };
    const Case cases[] = {
        {"joined", false, true},
        {"join failed", false, false},
        {"hosted", true, true},
        {"host failed", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        m_network.advertisements.local = {CountExample()};
        m_network.match.info.mapName = u"six_wells";  // the set-up screen knows the map
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        if (c.host)
        {
            list->Host(u"Fort");
        }
        else
        {
            list->OnEntryDoubleClick("0");
        }
        ASSERT_NE(c.host ? list->GetHostingBoxId() : list->GetJoiningBoxId(), -1);
        ASSERT_EQ(m_boxes->GetBoxCount(), 1u);
        if (c.host)
        {
            Net::HostEvent answer;
            answer.SetResult(c.succeeded ? Net::HostEvent::R_Success : Net::HostEvent::R_Failed);
            Net::ListenerRegistry::Instance().DispatchEvent(answer);
        }
        else
        {
            Net::JoinEvent answer;
            answer.SetResult(c.succeeded ? Net::JoinEvent::R_Success
                                         : Net::JoinEvent::R_ConnectFailed);
            Net::ListenerRegistry::Instance().DispatchEvent(answer);
        }
        // Success replaces the list by the set-up screen; failure keeps it.
        list = dynamic_cast<GameListForm*>(m_forms->FindForm(GameListForm::kFormId));
        EXPECT_EQ(list == nullptr, c.succeeded);
        EXPECT_TRUE(list == nullptr || (!list->IsJoinPending() && list->GetJoiningBoxId() == -1 &&
                                        list->GetHostingBoxId() == -1));
        const auto* transition =
            dynamic_cast<TransitionControlForm*>(m_forms->FindForm(TransitionControlForm::kFormId));
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->GetCurrentScreen(),
                  c.succeeded ? GameSetupForm::kFormId : GameListForm::kFormId);
        // Leaving the lobby returns to this list, of its kind.
        if (c.succeeded)
        {
            const auto* setup =
                dynamic_cast<GameSetupForm*>(m_forms->FindForm(GameSetupForm::kFormId));
            ASSERT_NE(setup, nullptr);
            EXPECT_EQ(setup->GetReturnForm(), GameListForm::kFormId);
            const auto* back =
                dynamic_cast<const GameListForm::InitData*>(setup->GetReturnInitData());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->listKind, 1);
        }
        // A failed host has its own box; a failed join tells its failure under 550001.
        const std::vector<std::string> titles = BoxTitles();
        EXPECT_EQ(titles.back(), Text(c.succeeded || !c.host ? GameListForm::kJoiningTitle
                                                             : GameListForm::kFailureTitle));
        EXPECT_EQ(BoxTexts().back(), Text(c.succeeded ? GameListForm::kJoiningText
                                          : c.host    ? GameListForm::kFailureText
                                                      : 550103));
        EXPECT_EQ(m_boxes->GetBoxCount(), c.succeeded ? 0u : 1u);
        const bool hostPrepared = c.host && c.succeeded;
        ASSERT_EQ(m_network.match.options.size(), hostPrepared ? 1u : 0u);
        if (hostPrepared)
        {
            // Every option the lobby offers starts at its default, so the host's choices
            // find their entries.
            EXPECT_EQ(m_network.match.options[0], DefaultMatchOptions(0).ToText());
            EXPECT_EQ(Net::MatchOptions::Of(m_network.match.options[0]).options.size(), 3u);
        }
        ASSERT_EQ(m_network.match.slots.size(), hostPrepared ? 8u : 0u);
        if (hostPrepared)
        {
            EXPECT_EQ(m_network.match.slots[3],
                      (std::vector<int32_t>{3, Net::kSlotPlayer, 0, 254, 254, 0}));
            EXPECT_EQ(m_network.match.slots[4],
                      (std::vector<int32_t>{4, Net::kSlotPlayer, 1, 254, 254, 0}));
        }
    }
}

// A host refused at once (no network, a match set up already) says so at once.
TEST_F(GameListTest, AHostRefusedAtOnceReportsTheFailure)
{
    hostAccepted = false;
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    list->OnHostNameEntered(1, LocString(u"Fort"));
    EXPECT_EQ(list->GetHostingBoxId(), -1);
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{Text(GameListForm::kFailureTitle)}));
    EXPECT_EQ(CallArgs(Screen(), "Receive_SetHostButtonEnabled").back(),
              std::vector<std::string>{"true"});
}

// Back plays the screen wipe and moves to the main menu.
TEST_F(GameListTest, BackLeadsToTheMainMenu)
{
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    m_services.sounds.clear();
    list->OnClickBack("");
    EXPECT_EQ(m_services.sounds, std::vector<int32_t>{GameListForm::kWipeSound});
    const auto* transition =
        dynamic_cast<TransitionControlForm*>(m_forms->FindForm(TransitionControlForm::kFormId));
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->GetCurrentScreen(), MainMenuForm::kFormId);
}

// The main menu's multiplayer button opens the list through its wait box: the online list
// while online play is available, else the local network's.
TEST_F(GameListTest, TheMainMenuOpensTheListOnlineOrOnTheLocalNetwork)
{
    for (const bool online : {true, false})
    {
        SCOPED_TRACE(online);
        Restart();
        m_network.account.connected = online;
        m_forms->SetStartScreen(MainMenuForm::kFormId);
        TransitionToScreen(MainMenuForm::kFormId);
        UIDriver driver = testsupport::Driver(
            "step { frame = 1, wait = 'ui/movies/front_end/main_menu' }\n"
            "step { frame = 2, click = 'main_menu:/button_multiplayer' }\n"
            "step { after = 0, wait = 'ui/movies/front_end/game_list_movie', frames = 120 }\n");
        testsupport::RunUIFrames(driver, 200);
        ASSERT_FALSE(driver.HasFailed()) << driver.GetError();
        EXPECT_TRUE(driver.IsDone());
        auto* list = dynamic_cast<GameListForm*>(m_forms->FindForm(GameListForm::kFormId));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->IsLocalNetwork(), !online);
    }
}

// Co-operative campaign matches and matches without options are never listed; the others
// are, in the service's order.
TEST_F(GameListTest, CampaignMatchesAndMatchesWithoutOptionsAreNotListed)
{
    struct Case
    {
        const char* what;
        int32_t matchType;
        std::string options;
        bool listed;
    };
    const Case cases[] = {
        {"a co-operative campaign match", GameListForm::kCoopCampaignMatchType,
         Net::MatchOptions().ToText(), false},
        {"no options", GameListForm::kHostMatchType, "", false},
        {"a hosted match", GameListForm::kHostMatchType, Net::MatchOptions().ToText(), true},
        {"an unreadable options text", -1, "junk", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        Net::AdvertisementInfo tested = CountExample(u"tested");
        tested.matchType = c.matchType;
        tested.options = c.options;
        m_network.advertisements.local = {tested, CountExample(u"other")};
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(Names(list->GetAdvertisements()),
                  c.listed ? (std::vector<std::string>{"tested", "other"})
                           : (std::vector<std::string>{"other"}));
        const auto rows = CallArgs(Screen(), "Receive_PopulateGameList");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back().size(), 2u + 11u * (c.listed ? 2u : 1u));
    }
}

// Every column sorts by its own key, both ways.
TEST_F(GameListTest, EveryColumnSortsByItsKey)
{
    // Match a, b and c with a key per column: the map name, the host's name, the win
    // condition and the observers.
    const auto match = [](const char16_t* name, const char16_t* map, uint64_t host,
                          int32_t winCondition, int32_t observers)
    {
        Net::AdvertisementInfo advertisement = CountExample(name);
        advertisement.mapName = map;
        advertisement.hostUserID = host;
        Net::MatchOptions options;
        options.winConditionIndex = winCondition;
        advertisement.options = options.ToText();
        advertisement.slots.clear();
        for (int32_t i = 0; i < observers; ++i)
        {
            advertisement.slots.push_back(Slot(Net::kSlotObserver, 200 + static_cast<uint64_t>(i)));
        }
        advertisement.slots.push_back(Slot(Net::kSlotObserver, 0));  // open: not an observer
        return advertisement;
    };
    m_network.account.names = {{1, u"carl"}, {2, u"Bob"}, {3, u"anna"}};
    m_network.advertisements.local = {match(u"a", u"Zeta", 1, 1, 0), match(u"b", u"alpha", 2, 2, 2),
                                      match(u"c", u"Mid", 3, 0, 1)};
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    struct Case
    {
        int32_t column;
        std::vector<std::string> ascending;
    };
    const Case cases[] = {
        {GameListForm::Column_Name, {"a", "b", "c"}},
        {GameListForm::Column_Map, {"b", "c", "a"}},
        {GameListForm::Column_Host, {"c", "b", "a"}},
        {GameListForm::Column_WinCondition, {"c", "a", "b"}},
        {GameListForm::Column_Observers, {"a", "c", "b"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.column);
        SortBy(*list, c.column, true);
        EXPECT_EQ(Names(list->GetAdvertisements()), c.ascending);
        SortBy(*list, c.column, false);
        EXPECT_EQ(Names(list->GetAdvertisements()),
                  std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    }
}

// The win-condition order: the index of each options text, 0 for one that does not read.
TEST(GameListRows, WinConditionsCompareByTheirIndex)
{
    const auto match = [](int32_t winCondition)
    {
        Net::AdvertisementInfo advertisement;
        Net::MatchOptions options;
        options.winConditionIndex = winCondition;
        advertisement.options = winCondition < 0 ? "junk" : options.ToText();
        return advertisement;
    };
    struct Case
    {
        bool ascending;
        int32_t a, b;  // -1: an unreadable text
        bool aFirst;
    };
    const Case cases[] = {
        {true, 1, 2, true},   {true, 2, 1, false},  {false, 2, 1, true},
        {false, 1, 2, false}, {true, 1, 1, false},  {false, 1, 1, false},
        {true, -1, 1, true},  {false, 1, -1, true}, {true, -1, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.ascending << " " << c.a << " " << c.b);
        EXPECT_EQ(CompareAdvertisementWinConditions(c.ascending, match(c.a), match(c.b)), c.aFirst);
    }
}

// The win-condition queries answer from the game mod's list; an index the mod lacks gives an
// empty name, leaves a colour as it was and traces nothing.
TEST_F(GameListTest, WinConditionQueriesAnswerFromTheModsList)
{
    struct Case
    {
        int32_t index;
        std::u16string name;
        uint32_t primary, secondary;
    };
    const Case cases[] = {{0, u"Annihilation", 0xFF102030u, 0xFF405060u}, {5, u"", 7u, 7u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        Net::AdvertisementInfo advertisement = CountExample();
        Net::MatchOptions options;
        options.winConditionIndex = c.index;
        advertisement.options = options.ToText();
        testsupport::TraceCapture traces("has been unable");
        LocString name(u"kept");
        uint32_t primary = 7;
        uint32_t secondary = 7;
        GetWinConditionName(name, advertisement);
        GetWinConditionPrimaryColour(primary, advertisement);
        GetWinConditionSecondaryColour(secondary, advertisement);
        EXPECT_EQ(name.GetText(), c.name);
        EXPECT_EQ(primary, c.primary);
        EXPECT_EQ(secondary, c.secondary);
        EXPECT_EQ(traces.Count("has been unable"), 0u);
    }
}

// A match is playable when its map is known here (test, player-versus-player or free-for-all
// maps) and its build record equals the local one.
TEST_F(GameListTest, AMatchIsPlayableWithAKnownMapAndTheSameBuild)
{
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::FreeForAll,
                                          MakeScenario("Data:Maps/FreeForAll/ring_of_five", 6));
    m_network.advertisements.compatibility.modName = "ashfall";
    m_network.advertisements.compatibility.dataCRC = 77;
    struct Case
    {
        const char16_t* map;
        uint32_t dataCRC;
        bool playable;
    };
    const Case cases[] = {
        {u"six_wells", 77, true}, {u"TWIN_PEAKS", 77, true}, {u"ring_of_five", 77, true},
        {u"nowhere", 77, false},  {u"six_wells", 78, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.map, c.map + std::char_traits<char16_t>::length(c.map)));
        Net::AdvertisementInfo advertisement = CountExample();
        advertisement.mapName = c.map;
        advertisement.compatibility = m_network.advertisements.compatibility;
        advertisement.compatibility.dataCRC = c.dataCRC;
        EXPECT_EQ(IsAdvertisementPlayable(advertisement), c.playable);
    }
}

// After a refresh the selected match (by its id) stays selected where it now stands; gone, no
// row is selected; listed twice, the last one is.
TEST_F(GameListTest, TheSelectionFollowsItsMatchAcrossARefresh)
{
    const auto match = [](const char16_t* name, uint64_t id)
    {
        Net::AdvertisementInfo advertisement = CountExample(name);
        advertisement.matchID = id;
        return advertisement;
    };
    const Net::AdvertisementInfo a = match(u"a", 1);
    const Net::AdvertisementInfo b = match(u"b", 2);
    const Net::AdvertisementInfo c = match(u"c", 3);
    struct Case
    {
        const char* what;
        std::vector<Net::AdvertisementInfo> after;
        int32_t selected;
    };
    const Case cases[] = {
        {"moved to the front", {b, c, a}, 0},
        {"gone", {a, c}, -1},
        {"listed twice", {b, a, b}, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        Restart();
        m_network.advertisements.local = {a, b, c};
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        list->OnEntryClick("1");
        ASSERT_EQ(list->GetSelectedEntry(), 1);
        m_network.advertisements.local = k.after;
        Net::ListenerRegistry::Instance().DispatchEvent(
            Net::GetAdvertisementsEvent(Net::GetAdvertisementsEvent::kListLocalNetwork, {}));
        EXPECT_EQ(list->GetSelectedEntry(), k.selected);
        const auto rows = CallArgs(Screen(), "Receive_PopulateGameList");
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back()[0], std::to_string(k.selected));
    }
}

// The word filter's answer: for another text it is left alone (the pending name stays, the
// button stays disabled); a failed check gives the name up and enables the button again.
TEST_F(GameListTest, AnAnswerForAnotherTextOrAFailedCheck)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        bool succeeded;
        std::u16string pendingAfter;
        bool buttonEnabled;
    };
    const Case cases[] = {
        {"another text", u"Keep", true, u"Fort", false},
        {"a longer text", u"Fort2", true, u"Fort", false},
        {"the check failed", u"Fort", false, u"", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        m_network.account.connected = true;
        GameListForm* list = ShowList(0);
        ASSERT_NE(list, nullptr);
        list->OnClickHost("");
        list->OnHostNameEntered(1, LocString(u"Fort"));
        ASSERT_EQ(list->GetPendingHostName(), u"Fort");
        const size_t prompts = CallArgs(InputBox(), "Receive_PopulateInputBox").size();
        Net::VerifyStringEvent answer(c.text, false);
        answer.succeeded = c.succeeded ? 1 : 0;
        Net::ListenerRegistry::Instance().DispatchEvent(answer);
        EXPECT_TRUE(hosted.empty());
        EXPECT_EQ(list->GetPendingHostName(), c.pendingAfter);
        EXPECT_EQ(CallArgs(InputBox(), "Receive_PopulateInputBox").size(), prompts);
        EXPECT_EQ(CallArgs(Screen(), "Receive_SetHostButtonEnabled").back(),
                  std::vector<std::string>{c.buttonEnabled ? "true" : "false"});
    }
}

// While a name is under check a second click on the host button does nothing.
TEST_F(GameListTest, ASecondHostClickWhileTheNameIsCheckedDoesNothing)
{
    m_network.account.connected = true;
    GameListForm* list = ShowList(0);
    ASSERT_NE(list, nullptr);
    list->OnHostNameEntered(1, LocString(u"Fort"));
    ASSERT_EQ(m_network.account.verified, std::vector<std::u16string>{u"Fort"});
    const size_t prompts = CallArgs(InputBox(), "Receive_PopulateInputBox").size();
    const size_t buttons = CallArgs(Screen(), "Receive_SetHostButtonEnabled").size();
    testsupport::TraceCapture traces("GameListForm::OnClickHost");
    list->OnClickHost("");
    EXPECT_EQ(CallArgs(InputBox(), "Receive_PopulateInputBox").size(), prompts);
    EXPECT_EQ(CallArgs(Screen(), "Receive_SetHostButtonEnabled").size(), buttons);
    EXPECT_EQ(traces.Count("GameListForm::OnClickHost - ignored. The host name is being checked."),
              1u);
    EXPECT_EQ(list->GetPendingHostName(), u"Fort");
    EXPECT_EQ(m_network.account.verified.size(), 1u);
}

// The host button asks for a name only where the list's network can be played and no input
// box is up.
TEST_F(GameListTest, TheHostButtonNeedsAPlayableNetwork)
{
    struct Case
    {
        const char* what;
        int32_t listKind;
        bool signedIn, profile, idle;
        bool asked;
    };
    const Case cases[] = {
        {"local network", GameListForm::kListLocalNetwork, false, true, true, true},
        {"local network without a profile", GameListForm::kListLocalNetwork, true, false, true,
         false},
        {"a busy match layer", GameListForm::kListLocalNetwork, true, true, false, false},
        {"online", GameListForm::kListOnline, true, true, true, true},
        {"online, not signed in", GameListForm::kListOnline, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        m_network.account.signedIn = c.signedIn;
        m_network.account.profile = c.profile;
        m_network.match.idle = c.idle;
        GameListForm* list = ShowList(c.listKind);
        ASSERT_NE(list, nullptr);
        list->OnClickHost("");
        EXPECT_EQ(m_inputs->GetPendingCount(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            // An input box already up: a second click asks nothing more.
            list->OnClickHost("");
            EXPECT_EQ(m_inputs->GetPendingCount(), 1u);
        }
    }
}

// Hosting takes the profile's last map of the player-versus-player list (the list's first
// without one) and shows the hosting box; without player-versus-player maps nothing is hosted.
TEST_F(GameListTest, HostingUsesTheDefaultMap)
{
    struct Case
    {
        const char* what;
        bool maps;
        std::u16string hostedMap;
    };
    const Case cases[] = {
        {"the last used map", true, u"ashen_ridge"},
        {"no player-versus-player map", false, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        if (c.maps)
        {
            WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                                  MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
            MakeProfile().SetString("live", "LastUsedMapName", "ashen_ridge");
        }
        else
        {
            WorldManager::Destroy();  // no map lists at all
        }
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        const size_t buttons = CallArgs(Screen(), "Receive_SetHostButtonEnabled").size();
        list->Host(u"Fort");
        ASSERT_EQ(hosted.size(), c.maps ? 1u : 0u);
        // Nothing to host on: the host button is enabled again rather than left dead.
        EXPECT_EQ(CallArgs(Screen(), "Receive_SetHostButtonEnabled").size(),
                  buttons + (c.maps ? 0u : 1u));
        EXPECT_EQ(list->GetHostingBoxId() != -1, c.maps);
        if (c.maps)
        {
            EXPECT_EQ(hosted[0].map, c.hostedMap);
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(GameListForm::kJoiningText)});
        }
        else
        {
            EXPECT_TRUE(BoxTitles().empty());
        }
    }
}

// A join answer without a join pending is ignored entirely: an open box stays and the list
// stays.
TEST_F(GameListTest, AJoinEventWithoutAJoinPendingIsIgnored)
{
    for (const bool succeeded : {true, false})
    {
        SCOPED_TRACE(succeeded);
        Restart();
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        list->Host(u"Fort");
        const int32_t hostingBox = list->GetHostingBoxId();
        ASSERT_NE(hostingBox, -1);
        Net::JoinEvent answer;
        answer.SetResult(succeeded ? Net::JoinEvent::R_Success : Net::JoinEvent::R_ConnectFailed);
        Net::ListenerRegistry::Instance().DispatchEvent(answer);
        EXPECT_EQ(m_forms->FindForm(GameListForm::kFormId), list);
        EXPECT_EQ(list->GetHostingBoxId(), hostingBox);
        EXPECT_EQ(m_boxes->GetBoxCount(), 1u);
        EXPECT_EQ(BoxTitles().size(), 1u);
    }
}

// A failed join closes the joining box and tells the failure, except failure 6 (a join under
// way already), which ends quietly.
TEST_F(GameListTest, AFailedJoinTellsItsFailure)
{
    struct Case
    {
        int32_t code;
        uint32_t text;  // 0: no message
    };
    const Case cases[] = {
        {Net::JoinEvent::R_JoinInProgress, 0},
        {Net::JoinEvent::R_MatchExpired, 550100},
        {Net::JoinEvent::R_ModVersionMismatch, 550116},
        {Net::JoinEvent::R_DataCRCMismatch, 9134158},
        {Net::JoinEvent::R_Invalid, 9089050},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Restart();
        m_network.advertisements.local = {CountExample()};
        GameListForm* list = ShowList(1);
        ASSERT_NE(list, nullptr);
        list->OnEntryDoubleClick("0");
        ASSERT_TRUE(list->IsJoinPending());
        Net::JoinEvent answer;
        answer.SetResult(c.code);
        Net::ListenerRegistry::Instance().DispatchEvent(answer);
        EXPECT_FALSE(list->IsJoinPending());
        EXPECT_EQ(list->GetJoiningBoxId(), -1);
        EXPECT_EQ(m_boxes->GetBoxCount(), c.text != 0 ? 1u : 0u);
        std::vector<std::string> texts = {Text(GameListForm::kJoiningText)};
        if (c.text != 0)
        {
            texts.push_back(Text(c.text));
        }
        EXPECT_EQ(BoxTexts(), texts);
    }
}

// The missing content a join lacks is named, joined by commas.
TEST_F(GameListTest, AJoinFailureNamesTheMissingContent)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile("9134157\tMissing: %1%\n", bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "gamelisttest", &error)) << error;
    LocString text;
    BuildJoinFailureText(Net::JoinEvent::R_DataCRCMismatch, {u"Ring", u"Dunes"}, text);
    EXPECT_EQ(text.GetText(), u"Missing: Ring, Dunes");
    Localizer::ResUnload("gamelisttest");
}

// The closing hook closes the open boxes, traces when there are none, and leaves the requests
// running: their answers then find no box and trace.
TEST_F(GameListTest, TheClosingHookClosesTheBoxes)
{
    m_network.advertisements.local = {CountExample()};
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    {
        testsupport::TraceCapture traces("GameListForm::CancelConnection");
        list->CancelConnection();
        EXPECT_EQ(traces.Count("GameListForm::CancelConnection m_joiningMBID, m_hostingMBID : "
                               "INVALID_SF_MESSAGE_BOX_ID nothing to do"),
                  1u);
    }
    list->OnEntryDoubleClick("0");
    ASSERT_NE(list->GetJoiningBoxId(), -1);
    list->CancelConnection();
    EXPECT_EQ(list->GetJoiningBoxId(), -1);
    EXPECT_EQ(m_boxes->GetBoxCount(), 0u);
    EXPECT_TRUE(list->IsJoinPending());
    testsupport::TraceCapture traces("GameListForm::OnAdvertisementEvent");
    Net::JoinEvent joinAnswer;
    joinAnswer.SetResult(Net::JoinEvent::R_JoinInProgress);
    Net::ListenerRegistry::Instance().DispatchEvent(joinAnswer);
    EXPECT_EQ(traces.Count("GameListForm::OnAdvertisementEvent m_joiningMBID == "
                           "INVALID_SF_MESSAGE_BOX_ID nothing to do"),
              1u);
    list->Host(u"Fort");
    ASSERT_NE(list->GetHostingBoxId(), -1);
    list->CancelConnection();
    EXPECT_EQ(m_boxes->GetBoxCount(), 0u);
    Net::HostEvent hostAnswer;
    hostAnswer.SetResult(Net::HostEvent::R_Failed);
    Net::ListenerRegistry::Instance().DispatchEvent(hostAnswer);
    EXPECT_EQ(traces.Count("GameListForm::OnAdvertisementEvent m_hostingMBID == "
                           "INVALID_SF_MESSAGE_BOX_ID nothing to do"),
              1u);
}

// A joined co-operative campaign match continues in the campaign save selection with a fresh
// campaign manager.
TEST_F(GameListTest, AJoinedCampaignMatchOpensTheCampaignSaves)
{
    m_network.advertisements.local = {CountExample()};
    GameListForm* list = ShowList(1);
    ASSERT_NE(list, nullptr);
    list->OnEntryDoubleClick("0");
    Net::JoinEvent answer;
    answer.SetResult(Net::JoinEvent::R_Success);
    answer.advertisement.matchType = GameListForm::kCoopCampaignMatchType;
    Net::ListenerRegistry::Instance().DispatchEvent(answer);
    EXPECT_TRUE(CampaignManager::Exists());
    const auto* transition =
        dynamic_cast<TransitionControlForm*>(m_forms->FindForm(TransitionControlForm::kFormId));
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->GetCurrentScreen(), GameListForm::kCampaignSaveScreen);
    CampaignManager::Destroy();
}

// The map a new match starts with and how it is remembered: the profile's last map of the
// set-up's list (found ignoring case), else the list's first; the free-for-all set-up has its
// own key and list, the survival mode its list.
TEST_F(GameListTest, TheDefaultHostMapIsTheLastUsedOne)
{
    enum class Mode
    {
        Teams,
        FreeForAllChosen,    // the match's options choose a free-for-all
        FreeForAllGameType,  // the game mod's set-up plays a free-for-all type
        Survival,
    };
    struct Case
    {
        const char* what;
        bool profile;
        Mode mode;
        const char* lastMap;     // "LastUsedMapName"
        const char* lastFfaMap;  // "LastUsedFFAMapName"
        bool freeForAllMaps;
        std::string expected;
    };
    const Case cases[] = {
        {"no profile", false, Mode::Teams, "ashen_ridge", "", true, ""},
        {"the last map", true, Mode::Teams, "ASHEN_RIDGE", "delta_ring", true, "ashen_ridge"},
        {"an unknown last map", true, Mode::Teams, "gone", "", true, "twin_peaks"},
        {"nothing stored", true, Mode::Teams, nullptr, nullptr, true, "twin_peaks"},
        {"free-for-all chosen", true, Mode::FreeForAllChosen, "ashen_ridge", "delta_ring", true,
         "delta_ring"},
        {"a free-for-all game type", true, Mode::FreeForAllGameType, "ashen_ridge", "delta_ring",
         true, "delta_ring"},
        {"free-for-all without maps", true, Mode::FreeForAllChosen, "", "delta_ring", false, ""},
        {"survival", true, Mode::Survival, "ashen_ridge", "", true, "last_stand"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        WorldManager& world = *WorldManager::Instance();
        world.AddScenario(WorldManager::ScenarioList::Multiplayer,
                          MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
        if (c.freeForAllMaps)
        {
            world.AddScenario(WorldManager::ScenarioList::FreeForAll,
                              MakeScenario("Data:Maps/FreeForAll/ring_of_five", 6));
            world.AddScenario(WorldManager::ScenarioList::FreeForAll,
                              MakeScenario("Data:Maps/FreeForAll/delta_ring", 6));
        }
        world.AddScenario(WorldManager::ScenarioList::Bastion,
                          MakeScenario("Data:Maps/Bastion/last_stand", 4));
        if (c.profile)
        {
            PlayerProfile& profile = MakeProfile();
            if (c.lastMap != nullptr)
            {
                profile.SetString("live", "LastUsedMapName", c.lastMap);
            }
            if (c.lastFfaMap != nullptr)
            {
                profile.SetString("live", "LastUsedFFAMapName", c.lastFfaMap);
            }
        }
        Net::MatchOptions options;
        options.winConditionIndex = c.mode == Mode::FreeForAllChosen ? 1 : 0;
        m_network.match.info.options = options.ToText();
        if (c.mode == Mode::FreeForAllGameType)
        {
            m_mod->SetGameType(0x80);
        }
        if (c.mode == Mode::Survival)
        {
            BastionManager::Create();
            BastionManager::Instance()->SetActive(true);
        }
        ScenarioInfo map;
        map.SetPath("Data:Maps/PvP/before");
        GetDefaultHostMap(map);
        EXPECT_EQ(map.GetFileName(), c.expected);
        if (c.mode == Mode::Survival)
        {
            BastionManager::Destroy();
        }
    }
}

// The chosen map is stored under the key of the current set-up; without a profile nothing is
// stored.
TEST_F(GameListTest, RememberingAMapUsesTheSetupsKey)
{
    for (const bool freeForAll : {false, true})
    {
        SCOPED_TRACE(freeForAll);
        Restart();
        RememberLastUsedMap(MakeScenario("Data:Maps/PvP/ashen_ridge", 2));  // no profile yet
        PlayerProfile& profile = MakeProfile();
        std::string stored;
        EXPECT_FALSE(profile.GetString("live", "LastUsedMapName", stored));
        Net::MatchOptions options;
        options.winConditionIndex = freeForAll ? 2 : 0;
        m_network.match.info.options = options.ToText();
        RememberLastUsedMap(MakeScenario("Data:Maps/PvP/ashen_ridge", 2));
        EXPECT_TRUE(profile.GetString("live", freeForAll ? "LastUsedFFAMapName" : "LastUsedMapName",
                                      stored));
        EXPECT_EQ(stored, "ashen_ridge");
        EXPECT_FALSE(profile.GetString(
            "live", freeForAll ? "LastUsedMapName" : "LastUsedFFAMapName", stored));
    }
}

TEST(GameListMovie, OurDescriptionAnswersEveryCallTheListMakes)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(kGameListMovie, movie, error)) << error;
    UIContract contract;
    contract.widgetPaths = {"/title",
                            "/row_0",
                            "/row_0_again",
                            "/row_0/name",
                            "/row_2/players",
                            "/column_name",
                            "/column_map",
                            "/column_host",
                            "/column_condition",
                            "/column_observers",
                            "/column_players",
                            "/details/name",
                            "/button_join",
                            "/button_host",
                            "/button_back"};
    contract.calls = {"Receive_PopulateGameList", "Receive_PopulateGameDetails",
                      "Receive_SetHostButtonEnabled", "Receive_ShowSort"};
    contract.events = {"OnEntryClick", "OnEntryDoubleClick", "OnClickBack",
                       "OnClickJoin",  "OnClickHost",        "OnClickColumn"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
