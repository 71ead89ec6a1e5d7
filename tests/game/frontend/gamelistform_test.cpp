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
#include "engine/platform/options.h"
#include "game/app/networkstacktestsupport.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gameengine/worldmanager.h"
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
    void GetCompatibilityInfo(Net::StringTriple&) const override {}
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
    GameListForm* ShowList(uint8_t localNetwork, bool programJoin = false)
    {
        m_forms->SetStartScreen(GameListForm::kFormId);
        TransitionToScreenWithCallback(GameListForm::kFormId,
                                       new GameListForm::InitData(localNetwork));
        auto* list = dynamic_cast<GameListForm*>(m_forms->FindForm(GameListForm::kFormId));
        if (list != nullptr)
        {
            list->SetHostFunction(
                [this](bool local, const std::u16string& name)
                {
                    hosted.push_back({local, name});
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

    static SFMovie* Screen() { return FormScreenMovie::Find(GameListForm::kFormId); }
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
    static std::string Text(uint32_t id) { return Narrow(Localizer::GetString(id)); }

    ListServices m_services;
    FakeNetwork m_network;
    std::unique_ptr<ModSetup> m_mod;
    ModalTracker m_modal;
    FormManager* m_forms = nullptr;  // the movies are the movie manager's
    FEMessageBoxManager* m_boxes = nullptr;
    InputBoxManager* m_inputs = nullptr;
    struct Hosted
    {
        bool local;
        std::u16string name;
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
        uint32_t scenarioMaxPlayers;
        uint32_t players, observers, freeObserverPlaces;
    };
    Net::AdvertisementInfo closedAndEmpty;
    closedAndEmpty.slots = {Slot(Net::kSlotClosed, 0), Slot(Net::kSlotPlayer, 0),
                            Slot(Net::kSlotObserver, 0), Slot(Net::kSlotClosedObserver, 0)};
    const Case cases[] = {
        {"the count example", CountExample(), 6, 4, 1, 1},
        // A closed player slot counts as a player; open slots do not.
        {"closed and open", closedAndEmpty, 4, 1, 0, 3},
        // More places taken than a match has: the difference wraps as an unsigned number.
        {"eight players and a closed observer", closedAndEmpty, 8, 1, 0, 4294967295u},
        {"no slots", Net::AdvertisementInfo(), 0, 0, 0, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const GameListForm::RowCounts counts =
            GameListForm::CountPlaces(c.advertisement, c.scenarioMaxPlayers);
        EXPECT_EQ(counts.players, c.players);
        EXPECT_EQ(counts.observers, c.observers);
        EXPECT_EQ(counts.freeObserverPlaces, c.freeObserverPlaces);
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

TEST(GameListRows, NamesCompareIgnoringCase)
{
    const auto named = [](std::u16string name)
    {
        Net::AdvertisementInfo advertisement;
        advertisement.sessionName = std::move(name);
        return advertisement;
    };
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool ascending, descending;
    };
    const Case cases[] = {
        {u"Fort", u"fORT", false, false},  // equal either way
        {u"alpha", u"Beta", true, false},
        {u"Beta", u"alpha", false, true},
        {u"ab", u"AB c", true, false},  // a prefix sorts first
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GameListForm::CompareByName(named(c.a), named(c.b), true), c.ascending);
        EXPECT_EQ(GameListForm::CompareByName(named(c.a), named(c.b), false), c.descending);
    }
}

TEST(GameListRows, PlayersSortByMaximumThenUserHeldSlots)
{
    const auto match = [](uint32_t maxPlayers, int32_t users)
    {
        Net::AdvertisementInfo advertisement;
        advertisement.maxPlayerCount = maxPlayers;
        for (int32_t i = 0; i < users; ++i)
        {
            advertisement.slots.push_back(Slot(Net::kSlotPlayer, 100 + static_cast<uint64_t>(i)));
        }
        advertisement.slots.push_back(Slot(Net::kSlotComputer, 0));  // never counted
        return advertisement;
    };
    EXPECT_TRUE(GameListForm::CompareByPlayers(match(4, 3), match(6, 1), true));
    EXPECT_TRUE(GameListForm::CompareByPlayers(match(6, 1), match(6, 2), true));
    EXPECT_FALSE(GameListForm::CompareByPlayers(match(6, 2), match(6, 2), true));
    EXPECT_TRUE(GameListForm::CompareByPlayers(match(6, 2), match(6, 1), false));
    EXPECT_FALSE(GameListForm::CompareByPlayers(match(6, 2), match(6, 2), false));
}

TEST(GameListRows, AnUnreadableOptionsTextGivesColourZeroAndATrace)
{
    Net::AdvertisementInfo advertisement = CountExample();
    advertisement.options = "not options";
    testsupport::TraceCapture traces("GetWinConditionSecondaryColour()");
    uint32_t colour = 7;
    GameListForm::GetWinConditionSecondaryColour(colour, advertisement);
    EXPECT_EQ(colour, 0u);
    EXPECT_EQ(traces.Count("GetWinConditionSecondaryColour() has been unable to read options from "
                           "MatchAdvertisementInfo. Here are some details... Version: 17, Max "
                           "Players: 6, Game Options: not options"),
              1u);
}

// ---------------------------------------------------------------------------------------------
// The screen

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
            "0",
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
        EXPECT_EQ(list->IsJoining(), c.joins == 1);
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
    list->HostMatch(u"Fort");
    ASSERT_TRUE(list->IsJoining());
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
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"Alpha", u"beta", u"GAMMA"}));
    list->OnClickColumn("0");
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"GAMMA", u"beta", u"Alpha"}));
    list->OnClickColumn("1");
    EXPECT_EQ(list->GetSortColumn(), GameListForm::Column_Players);
    EXPECT_TRUE(list->IsSortAscending());
    EXPECT_EQ(CallArgs(Screen(), "Receive_ShowSort").back(),
              (std::vector<std::string>{"1", "true"}));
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
    EXPECT_TRUE(hosted[0].local);
    EXPECT_EQ(hosted[0].name, u"Fort");
    EXPECT_TRUE(m_network.account.verified.empty());
    EXPECT_TRUE(list->IsJoining());
    EXPECT_TRUE(list->GetHostName().empty());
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
        EXPECT_TRUE(list->GetHostName().empty());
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
    EXPECT_FALSE(hosted[0].local);
    EXPECT_EQ(hosted[0].name, u"Fort");
    EXPECT_TRUE(list->IsJoining());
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
        EXPECT_EQ(list->IsJoining(), idle);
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
            list->HostMatch(u"Fort");
        }
        else
        {
            list->OnEntryDoubleClick("0");
        }
        ASSERT_TRUE(list->IsJoining());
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
        EXPECT_TRUE(list == nullptr || !list->IsJoining());
        const auto* transition =
            dynamic_cast<TransitionControlForm*>(m_forms->FindForm(TransitionControlForm::kFormId));
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->GetCurrentScreen(),
                  c.succeeded ? GameSetupForm::kFormId : GameListForm::kFormId);
        const std::vector<std::string> titles = BoxTitles();
        EXPECT_EQ(titles.back(),
                  Text(c.succeeded ? GameListForm::kJoiningTitle : GameListForm::kFailureTitle));
        EXPECT_EQ(m_boxes->GetBoxCount(), c.succeeded ? 0u : 1u);
        const bool hostPrepared = c.host && c.succeeded;
        EXPECT_EQ(m_network.match.options.size(), hostPrepared ? 1u : 0u);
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
    EXPECT_FALSE(list->IsJoining());
    EXPECT_EQ(BoxTitles(), (std::vector<std::string>{Text(GameListForm::kJoiningTitle),
                                                     Text(GameListForm::kFailureTitle)}));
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

TEST(GameListMovie, OurDescriptionAnswersEveryCallTheListMakes)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(kGameListMovie, movie, error)) << error;
    UIContract contract;
    contract.widgetPaths = {"/title",         "/row_0",       "/row_0_again",    "/row_0/name",
                            "/row_2/players", "/column_name", "/column_players", "/details/name",
                            "/button_join",   "/button_host", "/button_back"};
    contract.calls = {"Receive_PopulateGameList", "Receive_PopulateGameDetails",
                      "Receive_SetHostButtonEnabled", "Receive_ShowSort"};
    contract.events = {"OnEntryClick", "OnEntryDoubleClick", "OnClickBack",
                       "OnClickJoin",  "OnClickHost",        "OnClickColumn"};
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
