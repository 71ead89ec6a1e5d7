// The leaderboard panel and the leaderboard frame on their own descriptions: the board, ranks
// and kind of each request, only the answer to the latest request shown, the rows made of the
// entries (marker 1 only), paging that an empty answer disables, the column headers and the
// survival-row popup.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/leaderboardform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistoryleaderboardpanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "gamehistorytestsupport.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
using Panel = GameHistoryLeaderboardPanel;
constexpr uint64_t kLocal = 0x1100000000000007ull;
constexpr int32_t kStatVersion = 3;

Net::LeaderboardEntry Entry(int32_t rank, std::u16string name, std::vector<int32_t> details)
{
    Net::LeaderboardEntry entry;
    entry.steamID = 9000 + static_cast<uint64_t>(rank);
    entry.userName = std::move(name);
    entry.globalRank = rank;
    entry.score = 1000 - rank;
    entry.details = std::move(details);
    return entry;
}

class LeaderboardPanelTest : public historytest::HistoryScreens
{
protected:
    void SetUp() override
    {
        HistoryScreens::SetUp();
        EnsurePvpStatVersion();
    }

    // The ranked boards are named with the statistics version, which the signed-in user's
    // own statistics bring: sign in once and answer that request.
    void EnsurePvpStatVersion()
    {
        StatLogging& logging = StatLogging::Instance();
        if (logging.GetPVPStatVersion() != StatLogging::kVersionUnread)
        {
            return;
        }
        account.online = true;
        account.localUser = kLocal;
        leaderboard.ints[{kLocal, "PVP_Stat_Version"}] = kStatVersion;
        logging.RequestPlayerStats();
        ASSERT_FALSE(leaderboard.statsRequestIds.empty());
        Net::ListenerRegistry::Dispatch(
            Net::ReceivedUserStatsExtEvent(true, leaderboard.statsRequestIds.back(), kLocal));
        ASSERT_NE(logging.GetPVPStatVersion(), StatLogging::kVersionUnread);
        account.online = false;
        account.localUser = 0;
    }
    std::string RankedBoard(const char* kind) const
    {
        return std::string("1v1_") + kind +
               std::to_string(StatLogging::Instance().GetPVPStatVersion());
    }

    static void Answer(Net::QueryId request, std::vector<Net::LeaderboardEntry> entries,
                       bool success = true)
    {
        Net::ListenerRegistry::Dispatch(
            Net::GetSteamLeaderboardEvent(success, request, std::move(entries)));
    }
    Net::QueryId LastRequest() const { return leaderboard.boards.back().id; }
    std::vector<bool> Searching() const
    {
        std::vector<bool> flags;
        for (const GFxJournalEntry& call :
             Calls("gamehistory_leaderboard", "Receive_SetMainSearching"))
        {
            flags.push_back(call.args[0].GetBool());
        }
        return flags;
    }
    std::vector<bool> Paging() const
    {
        const auto calls = Calls("gamehistory_leaderboard", "Receive_SetPagingEnabled");
        if (calls.empty())
        {
            return {};
        }
        return {calls.back().args[0].GetBool(), calls.back().args[1].GetBool()};
    }
    // A panel on the global board of match type 0.
    std::unique_ptr<Panel> OpenGlobal()
    {
        auto panel = std::make_unique<Panel>(nullptr);
        panel->Initialize({});
        panel->OnSelectDropDownItem("1;0");
        return panel;
    }
};

// The frame loads the panel on the first survival board; the filter's position comes from
// the profile, position 1 (friends) without one.
TEST_F(LeaderboardPanelTest, TheLeaderboardFormOpensTypeThree)
{
    GFxPtr<RecordingMovieDef> definition(
        GFxNew<RecordingMovieDef>("formmanager.uid", 1024.0f, 768.0f));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    FormManager forms(view.Get());
    BaseForm* frame = forms.CreateClipForm("_root.frame", "leaderboard_frame.swf");
    ASSERT_NE(dynamic_cast<LeaderboardForm*>(frame), nullptr);
    forms.OnUpdate(0.0f);
    ASSERT_EQ(frame->GetChildren().size(), 1u);
    const auto* panel = dynamic_cast<const Panel*>(frame->GetChildren()[0]);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetClipPath(), "_root.frame.board");
    EXPECT_EQ(panel->GetMatchType(), 3);
    EXPECT_EQ(panel->GetFilter(), Panel::kFilterFriends);

    const auto selections = Calls("gamehistory_leaderboard", "Receive_SetDropDownSelection");
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0].args[0].GetNumber(), 1.0);  // the filter first
    EXPECT_EQ(selections[0].args[1].GetNumber(), 1.0);
    EXPECT_EQ(selections[1].args[0].GetNumber(), 0.0);
    EXPECT_EQ(selections[1].args[1].GetNumber(), 3.0);
    const auto lists = Calls("gamehistory_leaderboard", "Receive_PopulateDropDownList");
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_EQ(lists[1].args.size(), 9u);  // id, title, seven types
    EXPECT_EQ(lists[1].args[1].GetStringW(), u"Leaderboard");
    EXPECT_EQ(lists[1].args[5].GetStringW(), u"Survival 1");

    ASSERT_EQ(leaderboard.boards.size(), 1u);
    const historytest::FakeLeaderboard::BoardRequest& request = leaderboard.boards[0];
    EXPECT_EQ(request.name, "Bastion_00_Highest_Score");
    EXPECT_EQ(request.details, Panel::kSurvivalDetails);
    EXPECT_EQ(request.type, Net::LeaderboardInterface::kRequestFriends);
    EXPECT_EQ(Searching(), std::vector<bool>{true});
}

// Each filter asks its kind and ranks; a stored match type of 7 or more falls back to 0.
TEST_F(LeaderboardPanelTest, RequestsFollowTheFilterAndTheBoard)
{
    BaseForm::ChildRequest request;
    request.initData = std::make_shared<Panel::InitData>(9);
    Panel panel(nullptr);
    panel.Initialize(request);
    EXPECT_EQ(panel.GetMatchType(), 0);
    const struct
    {
        const char* selection;
        std::string board;
        int32_t type;
        int32_t first;
        int32_t last;
    } cases[] = {
        {"1;0", RankedBoard("TrueSkill_"), Net::LeaderboardInterface::kRequestGlobal, 1, 51},
        {"1;2", RankedBoard("TrueSkill_"), Net::LeaderboardInterface::kRequestAroundUser, -25, 24},
        {"1;1", RankedBoard("TrueSkill_"), Net::LeaderboardInterface::kRequestFriends, 0, 0},
        {"0;6", "Bastion_01_Highest_Wave", Net::LeaderboardInterface::kRequestFriends, 0, 0},
        {"0;2", "3v3_TrueSkill_" + std::to_string(StatLogging::Instance().GetPVPStatVersion()),
         Net::LeaderboardInterface::kRequestFriends, 0, 0},
    };
    for (const auto& c : cases)
    {
        panel.OnSelectDropDownItem(c.selection);
        const auto& sent = leaderboard.boards.back();
        EXPECT_EQ(sent.name, c.board) << c.selection;
        EXPECT_EQ(sent.type, c.type) << c.selection;
        EXPECT_EQ(sent.first, c.first) << c.selection;
        EXPECT_EQ(sent.last, c.last) << c.selection;
    }
    // Positions outside the lists change nothing and ask nothing.
    const size_t sent = leaderboard.boards.size();
    panel.OnSelectDropDownItem("0;7");
    panel.OnSelectDropDownItem("1;-1");
    panel.OnSelectDropDownItem("garbage");
    EXPECT_EQ(leaderboard.boards.size(), sent);
}

// A drop-down change while a request is pending asks again; only the answer to the latest
// request is shown, the older one dropped.
TEST_F(LeaderboardPanelTest, OnlyTheLatestAnswerIsShown)
{
    auto panel = OpenGlobal();
    const Net::QueryId older = LastRequest();
    panel->OnSelectDropDownItem("0;1");
    const Net::QueryId latest = LastRequest();
    ASSERT_NE(older, latest);

    Answer(older, {Entry(1, u"Old", {1, 1500, 9, 1, 3, 4})});
    EXPECT_TRUE(panel->GetRankedRows().empty());
    EXPECT_EQ(panel->GetPendingRequest(), latest);
    EXPECT_EQ(CallCount("gamehistory_leaderboard", "Receive_UpdateLeaderboards"), 0u);

    Answer(latest, {Entry(1, u"Ada", {1, 1500, 9, 1, 3, 0x104}), Entry(2, u"Hidden", {0, 1}),
                    Entry(3, u"Bo", {1, 1400, 5, 5, -2, 1})});
    ASSERT_EQ(panel->GetRankedRows().size(), 2u);
    const Panel::RankedRow& ada = panel->GetRankedRows()[0];
    EXPECT_EQ(ada.name, u"Ada");
    EXPECT_EQ(ada.rank, 1);
    EXPECT_EQ(ada.rating, 1500);
    EXPECT_EQ(ada.wins, 9);
    EXPECT_EQ(ada.losses, 1);
    EXPECT_EQ(ada.streak, 3);
    EXPECT_EQ(ada.raceId, 4);  // the low byte
    EXPECT_EQ(panel->GetRankedRows()[1].streak, -2);
    EXPECT_EQ(panel->GetFirstRank(), 1);
    EXPECT_EQ(panel->GetLastRank(), 3);  // the last entry's, a row or not
    EXPECT_EQ(panel->GetPendingRequest(), Net::kNoQuery);
    const auto shown = Calls("gamehistory_leaderboard", "Receive_UpdateLeaderboards");
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].args.size(), 18u);  // 1, the places, eight values a row
    EXPECT_EQ(shown[0].args[4].GetStringW(), u"Ada");
    EXPECT_EQ(shown[0].args[12].GetStringW(), u"Bo");
    EXPECT_EQ(Searching().back(), false);
    Answer(latest, {});  // a second answer to the same request
    EXPECT_EQ(panel->GetRankedRows().size(), 2u);
}

// An answer without rows gives ranks 0 and 0, which disables paging; a failed one still ends
// the search and empties the rows. A full global page pages forward; back from page two.
TEST_F(LeaderboardPanelTest, AnEmptyAnswerDisablesPaging)
{
    auto panel = OpenGlobal();
    Answer(LastRequest(), {});
    EXPECT_EQ(panel->GetFirstRank(), 0);
    EXPECT_EQ(panel->GetLastRank(), 0);
    EXPECT_EQ(Paging(), (std::vector<bool>{false, false}));
    const size_t sent = leaderboard.boards.size();
    panel->OnClickNext("");
    panel->OnClickPrev("");
    EXPECT_EQ(leaderboard.boards.size(), sent);

    std::vector<Net::LeaderboardEntry> page;
    for (int32_t rank = 1; rank <= Panel::kPageSize; ++rank)
    {
        page.push_back(Entry(rank, u"P", {1, 0, 0, 0, 0, 0}));
    }
    panel->OnSelectDropDownItem("1;0");
    Answer(LastRequest(), page);
    EXPECT_EQ(Paging(), (std::vector<bool>{false, true}));
    panel->OnClickNext("");
    EXPECT_EQ(leaderboard.boards.back().first, 51);
    EXPECT_EQ(leaderboard.boards.back().last, 101);
    panel->OnClickNext("");  // refused while the request is pending
    EXPECT_EQ(panel->GetPageStart(), 51);

    Answer(LastRequest(), {Entry(51, u"Q", {1, 0, 0, 0, 0, 0})}, false);
    EXPECT_TRUE(panel->GetRankedRows().empty());
    EXPECT_EQ(panel->GetFirstRank(), 51);
    EXPECT_EQ(Searching().back(), false);
    EXPECT_EQ(Paging(), (std::vector<bool>{true, false}));
    panel->OnClickPrev("");
    EXPECT_EQ(leaderboard.boards.back().first, 1);
}

// The streak header keeps the page (the third page asks from rank 101); the wins header goes
// back to rank 1; both are refused while a request is pending.
TEST_F(LeaderboardPanelTest, HeadersChooseTheColumn)
{
    auto panel = OpenGlobal();
    std::vector<Net::LeaderboardEntry> page;
    for (int32_t rank = 1; rank <= Panel::kPageSize; ++rank)
    {
        page.push_back(Entry(rank, u"P", {1, 0, 0, 0, 0, 0}));
    }
    for (int pageIndex = 0; pageIndex < 2; ++pageIndex)
    {
        std::vector<Net::LeaderboardEntry> shown;
        for (int32_t rank = 1; rank <= Panel::kPageSize; ++rank)
        {
            shown.push_back(Entry(pageIndex * Panel::kPageSize + rank, u"P", {1, 0, 0, 0, 0, 0}));
        }
        Answer(LastRequest(), shown);
        panel->OnClickNext("");
    }
    ASSERT_EQ(panel->GetPageStart(), 101);
    const size_t sent = leaderboard.boards.size();
    panel->OnClickStreakHeader("");
    EXPECT_EQ(leaderboard.boards.size(), sent);  // pending: refused
    Answer(LastRequest(), page);

    panel->OnClickStreakHeader("");
    EXPECT_EQ(leaderboard.boards.back().name, RankedBoard("Winning_Streak_"));
    EXPECT_EQ(leaderboard.boards.back().first, 101);
    EXPECT_EQ(
        Calls("gamehistory_leaderboard", "Receive_SetMainSearching").back().args[1].GetNumber(),
        2.0);
    Answer(LastRequest(), page);
    panel->OnClickWinsHeader("");
    EXPECT_EQ(leaderboard.boards.back().name, RankedBoard("Wins_"));
    EXPECT_EQ(leaderboard.boards.back().first, 1);
    Answer(LastRequest(), page);
    panel->OnClickTrueSkillHeader("");
    EXPECT_EQ(leaderboard.boards.back().name, RankedBoard("TrueSkill_"));
    EXPECT_EQ(panel->GetSortColumn(), Panel::kSortTrueSkill);
}

// Survival rows keep the posting side's places; the wave boards' conversion swaps score and
// wave back. A click on a survival row opens its player's popup with sound 2; one beyond the
// rows does nothing.
TEST_F(LeaderboardPanelTest, SurvivalRowsAndTheirPopup)
{
    auto panel = OpenGlobal();
    const std::vector<int32_t> details = {1, 2, 4500, 800, 3, 17, 600, 90, 12, 1, 0};
    for (const auto& [type, value, other] :
         {std::tuple{"0;3", 4500, 17}, std::tuple{"0;4", 17, 4500}})
    {
        panel->OnSelectDropDownItem(type);
        Answer(LastRequest(), {Entry(1, u"Sur", details), Entry(2, u"No", {2})});
        ASSERT_EQ(panel->GetSurvivalRows().size(), 1u) << type;
        const Panel::SurvivalRow& row = panel->GetSurvivalRows()[0];
        EXPECT_EQ(row.value, value) << type;
        EXPECT_EQ(row.otherValue, other) << type;
        EXPECT_EQ(row.heroIndex, 2);
        EXPECT_EQ(row.experience, 800);
        EXPECT_EQ(row.prestige, 3);
        EXPECT_EQ(row.seconds, 600);
        EXPECT_EQ(row.kills, 90);
        EXPECT_EQ(row.flawlessWave, 12);
        EXPECT_TRUE(row.finalWaveFlawless);
        EXPECT_FALSE(row.finalWaveCompleted);
        EXPECT_TRUE(panel->GetRankedRows().empty());
    }
    services.sounds.clear();
    panel->OnClickBastionLeaderboardEntry("1");
    panel->OnClickBastionLeaderboardEntry("x");
    EXPECT_EQ(Popup().GetItemCount(), 0u);
    EXPECT_TRUE(services.sounds.empty());
    panel->OnClickBastionLeaderboardEntry("0");
    EXPECT_EQ(services.sounds, std::vector<int32_t>{2});
    EXPECT_EQ(Popup().GetTitle().GetText(), u"Sur");
}

// The drop-down positions go into the profile; the filter's is read back at the next show.
TEST_F(LeaderboardPanelTest, TheProfileKeepsTheChosenPositions)
{
    testsupport::TempFolder profiles;
    ASSERT_TRUE(PlayerProfileMan::Create(profiles.Path() + "/"));
    PlayerProfileMan::Instance()->AddProfile(u"Lyra");
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    PlayerProfile& profile = *PlayerProfileMan::Instance()->GetCurrentProfile();
    {
        Panel panel(nullptr);
        panel.Initialize({});
        panel.OnSelectDropDownItem("0;5");
        panel.OnSelectDropDownItem("1;2");
    }
    int32_t type = -1;
    int32_t filter = -1;
    EXPECT_TRUE(profile.ReadSettingInt(Panel::kProfileTable, Panel::kLastMatchTypeKey, type));
    EXPECT_TRUE(profile.ReadSettingInt(Panel::kProfileTable, Panel::kLastFilterKey, filter));
    EXPECT_EQ(type, 5);
    EXPECT_EQ(filter, 2);
    Panel again(nullptr);
    again.Initialize({});
    EXPECT_EQ(again.GetFilter(), Panel::kFilterAroundUser);
    EXPECT_EQ(again.GetMatchType(), 0);  // only the filter is read back
    PlayerProfileMan::Destroy();
}
// Paging: Next goes on globally from the place after the last one shown once a full page is
// shown (also after the places around the user); Prev goes back a page, never below place 1;
// the friends list never pages.
TEST_F(LeaderboardPanelTest, PagingFollowsThePlacesShown)
{
    const auto places = [](int32_t first, int32_t last)
    {
        std::vector<Net::LeaderboardEntry> entries;
        for (int32_t place = first; place <= last; ++place)
        {
            entries.push_back(Entry(place, u"P", {1, 0, 0, 0, 0, 0}));
        }
        return entries;
    };
    struct Step
    {
        const char* click;    // "next", "prev" or a drop-down selection
        int32_t answerFirst;  // the places of the answer to the step before
        int32_t answerLast;
        int32_t first;  // the places then asked for
        int32_t last;
        int32_t type;  // kNone: nothing asked
    };
    constexpr int32_t kNone = -1;
    constexpr int32_t kGlobal = Net::LeaderboardInterface::kRequestGlobal;
    const Step steps[] = {
        {"1;0", 0, 0, 1, 51, kGlobal},
        {"next", 1, 50, 51, 101, kGlobal},
        {"prev", 51, 100, 1, 51, kGlobal},
        {"prev", 1, 50, 0, 0, kNone},  // already at place 1
        {"1;2", 1, 50, -25, 24, Net::LeaderboardInterface::kRequestAroundUser},
        {"next", 30, 79, 80, 130, kGlobal},
        {"prev", 80, 130, 30, 80, kGlobal},
        {"prev", 30, 80, 1, 51, kGlobal},
        {"next", 1, 49, 0, 0, kNone},  // fewer than a page shown
        {"1;1", 1, 49, 0, 0, Net::LeaderboardInterface::kRequestFriends},
        {"next", 1, 50, 0, 0, kNone},
        {"prev", 1, 50, 0, 0, kNone},
    };
    auto panel = std::make_unique<Panel>(nullptr);
    panel->Initialize({});
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.click);
        if (step.answerLast != 0)
        {
            Answer(LastRequest(), places(step.answerFirst, step.answerLast));
        }
        const size_t sent = leaderboard.boards.size();
        const std::string click = step.click;
        if (click == "next")
        {
            panel->OnClickNext("");
        }
        else if (click == "prev")
        {
            panel->OnClickPrev("");
        }
        else
        {
            panel->OnSelectDropDownItem(step.click);
        }
        if (step.type == kNone)
        {
            EXPECT_EQ(leaderboard.boards.size(), sent);
            continue;
        }
        ASSERT_EQ(leaderboard.boards.size(), sent + 1);
        EXPECT_EQ(leaderboard.boards.back().first, step.first);
        EXPECT_EQ(leaderboard.boards.back().last, step.last);
        EXPECT_EQ(leaderboard.boards.back().type, step.type);
    }
}

// A remembered range position outside the list selects the first entry, the global list.
TEST_F(LeaderboardPanelTest, ARememberedPositionOutsideTheListSelectsTheFirst)
{
    testsupport::TempFolder profiles;
    ASSERT_TRUE(PlayerProfileMan::Create(profiles.Path() + "/"));
    PlayerProfileMan::Instance()->AddProfile(u"Lyra");
    ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
    PlayerProfileMan::Instance()->GetCurrentProfile()->SetSettingInt(Panel::kProfileTable,
                                                                     Panel::kLastFilterKey, 7);
    EXPECT_EQ(Panel::LoadLeaderboardFilter(), 7);
    Panel panel(nullptr);
    panel.Initialize({});
    EXPECT_EQ(panel.GetFilter(), Panel::kFilters[0].value);
    Panel::SaveLeaderboardFilter(2);
    EXPECT_EQ(Panel::LoadLeaderboardFilter(), 2);
    PlayerProfileMan::Destroy();
    EXPECT_EQ(Panel::LoadLeaderboardFilter(), 1);  // no profile: the default
    Panel::SaveLeaderboardFilter(0);               // and nothing stored
}

// One race with a leaderboard icon, and a friend of the local user.
class IconRace final : public FrontEndRaceSource
{
public:
    std::vector<FrontEndRace> GetRaces() const override
    {
        FrontEndRace race;
        race.raceId = 4;
        race.nameKey = "nethrax";
        race.leaderboardIcon = "board_nethrax";
        return {race};
    }
};
class Friends final : public Net::RelationshipInterface
{
public:
    int32_t GetRelationship(uint64_t userID) const override
    {
        return userID == 9002 ? kFriends : userID == 9003 ? kOtherRelationship : 0;
    }
    void SendNotification(uint64_t, int32_t, bool) override {}
};
class FriendsNetwork final : public historytest::HistoryNetwork
{
public:
    using HistoryNetwork::HistoryNetwork;
    Net::RelationshipInterface* GetRelationshipInterface() override { return &friends; }
    Friends friends;
};

// The ranked page: 1 and the places shown, then per row its place, streak, name, rating, wins,
// losses, race picture (empty for a race no blueprint has, 255 among them) and the relation of
// its user: 0 the local user, 1 a friend, 2 anyone else (another relationship or none).
TEST_F(LeaderboardPanelTest, RankedRowsCarryTheRacePictureAndTheRelation)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile("561503\tPlaces %1% to %2%\n", bytes, &error))
        << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "placestest", &error)) << error;
    IconRace races;
    FrontEndRaceSource::SetInstance(&races);
    FriendsNetwork network(account, leaderboard);
    Net::NetworkManager::InstallForTests(&network);
    account.localUser = 9001;

    auto panel = OpenGlobal();
    Answer(LastRequest(),
           {Entry(1, u"Me", {1, 1500, 9, 1, 3, 4}), Entry(2, u"Pal", {1, 1400, 5, 5, -2, 255}),
            Entry(3, u"Foe", {1, 1300, 2, 7, 0, 7}), Entry(4, u"Anon", {1, 1200, 1, 1, 1})});
    const auto shown = Calls("gamehistory_leaderboard", "Receive_UpdateLeaderboards");
    ASSERT_EQ(shown.size(), 1u);
    const auto& args = shown[0].args;
    ASSERT_EQ(args.size(), 2u + 8u * 4u);
    EXPECT_EQ(args[0].GetNumber(), 1.0);
    EXPECT_EQ(args[1].GetStringW(), u"Places 1 to 4");
    const struct
    {
        double place;
        double streak;
        const char16_t* name;
        double rating;
        const char* picture;
        double relation;
    } rows[] = {
        {1, 3, u"Me", 1500, "img://DATA:UI\\Textures\\board_nethrax", 0},
        {2, -2, u"Pal", 1400, "", 1},
        {3, 0, u"Foe", 1300, "", 2},
        {4, 1, u"Anon", 1200, "", 2},  // no race detail: race 0, no blueprint
    };
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(i);
        const size_t at = 2 + 8 * i;
        EXPECT_EQ(args[at].GetNumber(), rows[i].place);
        EXPECT_EQ(args[at + 1].GetNumber(), rows[i].streak);
        EXPECT_EQ(args[at + 2].GetStringW(), rows[i].name);
        EXPECT_EQ(args[at + 3].GetNumber(), rows[i].rating);
        EXPECT_EQ(args[at + 6].GetString(), std::string(rows[i].picture));
        EXPECT_EQ(args[at + 7].GetNumber(), rows[i].relation);
    }
    EXPECT_EQ(args[6].GetNumber(), 9.0);  // the first row's wins and losses
    EXPECT_EQ(args[7].GetNumber(), 1.0);

    // A failed answer of a wave board makes no rows; the places fall to 0 and 0.
    panel->OnSelectDropDownItem("0;4");
    Answer(LastRequest(), {Entry(1, u"Sur", {1, 2, 4500, 800, 3, 17})}, false);
    EXPECT_TRUE(panel->GetSurvivalRows().empty());
    panel->OnSelectDropDownItem("0;0");
    Answer(LastRequest(), {});
    EXPECT_EQ(
        Calls("gamehistory_leaderboard", "Receive_UpdateLeaderboards").back().args[1].GetStringW(),
        u"Places 0 to 0");

    account.localUser = 0;
    Net::NetworkManager::InstallForTests(&m_network);
    FrontEndRaceSource::SetInstance(nullptr);
    Localizer::ResUnload("placestest");
}
}  // namespace
