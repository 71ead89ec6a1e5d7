// The matchmaking screen's party panel on its own description: the three rows and the
// unknown-member row, the member metadata read from other machines, the events that rebuild
// the list, the timed refresh, the frame-time grades, the member popup with its kick and voice
// items, the fill of a member row, the lists of unknown sources and the click on an empty place.

#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/scaleform/uicontract.h"
#include "matchmakingtestsupport.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "support/tracecapture.h"

namespace
{
using mmtest::kLocalUser;
using mmtest::Metadata;

constexpr size_t kValuesPerRow = 10;

class PartyPanelTest : public mmtest::OnlineScreenTest
{
protected:
    void SetUp() override
    {
        OnlineScreenTest::SetUp();
        std::string error;
        screen = std::make_unique<mmtest::ScreenOfDescription>(PartyPanel::kFormId, error);
        ASSERT_TRUE(error.empty()) << error;
        panel = std::make_unique<PartyPanel>(nullptr);
        panel->SetClock([this] { return now; });
        panel->SetPopupShower([this](const PopupMenuInfo& menu) { menus.push_back(menu); });
        panel->SetInviteOverlay([this] { ++invites; });
        panel->Initialize({});
    }
    void TearDown() override
    {
        panel.reset();
        screen.reset();
        OnlineScreenTest::TearDown();
    }

    // The rows of the last list sent: (name, placeholder) each.
    std::vector<std::pair<std::string, bool>> Rows() const
    {
        const std::vector<GFxStoredValue> list = screen->Last("Receive_PopulateList");
        std::vector<std::pair<std::string, bool>> rows;
        for (size_t i = 0; i + kValuesPerRow <= list.size(); i += kValuesPerRow)
        {
            rows.emplace_back(list[i].GetString(), list[i + 7].GetBool());
        }
        return rows;
    }
    std::vector<GFxStoredValue> Row(size_t index) const
    {
        const std::vector<GFxStoredValue> list = screen->Last("Receive_PopulateList");
        if (list.size() < (index + 1) * kValuesPerRow)
        {
            return {};
        }
        return {list.begin() + static_cast<std::ptrdiff_t>(index * kValuesPerRow),
                list.begin() + static_cast<std::ptrdiff_t>((index + 1) * kValuesPerRow)};
    }
    size_t Sends() const { return screen->Calls("Receive_PopulateList"); }
    // The texts of the items of the last popup.
    std::vector<std::u16string> LastMenu() const
    {
        std::vector<std::u16string> items;
        if (!menus.empty())
        {
            for (const PopupMenuInfo::Item& item : menus.back().items)
            {
                items.push_back(item.text.GetText());
            }
        }
        return items;
    }

    std::unique_ptr<mmtest::ScreenOfDescription> screen;
    std::unique_ptr<PartyPanel> panel;
    int64_t now = 1000;
    std::vector<PopupMenuInfo> menus;
    int invites = 0;
};

// Two members in slots 0 and 1: three rows, the third the empty place of slot 2; each member
// row shows his name, race, hero and rank from the metadata he published.
TEST_F(PartyPanelTest, TwoMembersFillTwoOfTheThreeRows)
{
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 5, 40), true);
    network.party.AddMember(77, u"Bo", 1, Metadata(254, 0, 2, 70));
    panel->Refresh();
    ASSERT_EQ(Rows(), (std::vector<std::pair<std::string, bool>>{
                          {"Ash", false}, {"Bo", false}, {"Waiting", true}}));
    const std::vector<GFxStoredValue> ash = Row(0);
    EXPECT_EQ(ash[1].GetStringW(), u"Ordovars");
    EXPECT_EQ(ash[2].GetStringW(), u"Warlord");
    EXPECT_EQ(ash[4].GetString(), "Rank 5");
    EXPECT_TRUE(ash[6].GetBool());  // the local user
    const std::vector<GFxStoredValue> bo = Row(1);
    EXPECT_EQ(bo[1].GetStringW(), u"Random");  // race 254
    EXPECT_EQ(bo[2].GetStringW(), u"Random");
    EXPECT_FALSE(bo[6].GetBool());
    // The movie writes the rows into its clips.
    EXPECT_EQ(screen->Text("/party_mc/member1_btn/name_txt"), u"Bo");
    EXPECT_EQ(screen->Text("/party_mc/member2_btn/name_txt"), u"Waiting");
}

// Whoever has no row of his own is shown in the unknown-member row after the three places:
// a member without a slot, a member beyond slot 2, a fourth player of the local team.
TEST_F(PartyPanelTest, PlayersWithoutARowShareTheUnknownMemberRow)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> slots;  // of the party members, in member order
        int32_t teamPlayers;         // > 0: match mode with that many players on the team
        std::vector<std::pair<std::string, bool>> rows;
    };
    const Case cases[] = {
        {"all placed", {0, 1, 2}, 0, {{"M0", false}, {"M1", false}, {"M2", false}}},
        {"no slot yet",
         {0, -1},
         0,
         {{"M0", false}, {"Waiting", true}, {"Waiting", true}, {"Unknown", true}}},
        {"slot 3",
         {3},
         0,
         {{"Waiting", true}, {"Waiting", true}, {"Waiting", true}, {"Unknown", true}}},
        {"three players of the team", {}, 3, {{"P0", false}, {"P1", false}, {"P2", false}}},
        {"a fourth player of the team",
         {},
         4,
         {{"P0", false}, {"P1", false}, {"P2", false}, {"Unknown", true}}},
    };
    for (const Case& c : cases)
    {
        network.party.info = Net::PartyInfo();
        network.match.info = Net::MatchInfo();
        network.match.players.clear();
        for (size_t i = 0; i < c.slots.size(); ++i)
        {
            network.party.AddMember(i == 0 ? kLocalUser : 10 + i,
                                    u"M" + std::u16string(1, char16_t(u'0' + i)), c.slots[i],
                                    Metadata(0, 0, 1, 10));
        }
        for (int32_t i = 0; i < c.teamPlayers; ++i)
        {
            network.match.AddPlayer(i == 0 ? kLocalUser : 20 + static_cast<uint64_t>(i),
                                    u"P" + std::u16string(1, char16_t(u'0' + i)), 0);
        }
        network.match.AddPlayer(99, u"Opponent", 1);
        panel->SetMode(c.teamPlayers > 0 ? PartyPanel::kModeMatch : PartyPanel::kModeParty);
        EXPECT_EQ(Rows(), c.rows) << c.what;
    }
}

// The metadata comes from another machine: all eight bytes or an unknown member.
TEST_F(PartyPanelTest, MetadataCutShortIsAnUnknownMember)
{
    const std::string whole = Metadata(1, 0, 9, 80);
    struct Case
    {
        size_t bytes;
        bool read;
    };
    for (const Case c : {Case{0, false}, Case{7, false}, Case{8, true}, Case{9, true}})
    {
        std::string bytes = whole.substr(0, std::min(c.bytes, whole.size()));
        bytes.resize(c.bytes, 'x');
        const std::vector<uint8_t> payload(bytes.begin(), bytes.end());
        MessageBuffer reader(payload);
        PartySearchInfo read;
        read.rankValue = 1234;
        EXPECT_EQ(ReadMemberMetadata(reader, read), c.read) << c.bytes;
        EXPECT_EQ(reader.GetPosition(), c.read ? 8u : 0u) << c.bytes;
        EXPECT_EQ(read.rankValue, c.read ? 9u : 1234u) << c.bytes;
    }

    network.party.AddMember(kLocalUser, u"Ash", 0, whole);
    network.party.AddMember(77, u"Cut", 1, whole.substr(0, 7));
    panel->Refresh();
    EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, bool>>{
                          {"Ash", false}, {"Unknown", true}, {"Waiting", true}}));
    EXPECT_EQ(Row(1)[4].GetString(), "");  // no rank was read
}

// In party mode the member events rebuild the list, other party events do not; in match mode
// only match events do.
TEST_F(PartyPanelTest, MemberEventsRebuildThePartyListAndMatchEventsTheTeamList)
{
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10));
    struct Case
    {
        int32_t partyEvent;
        bool rebuilds;
    };
    for (const Case c :
         {Case{Net::PET_PartyMemberAdded, true}, Case{Net::PET_PartyMemberRemoved, true},
          Case{Net::PET_PartyInfoUpdated, true}, Case{Net::PET_ReceivedPartyData, false},
          Case{Net::PET_PartyInfoAck, false}})
    {
        const size_t before = Sends();
        panel->OnPartyEvent(Net::PartyEventBase(c.partyEvent, true, mmtest::kParty));
        EXPECT_EQ(Sends() - before, c.rebuilds ? 1u : 0u) << c.partyEvent;
    }
    size_t before = Sends();
    panel->OnMatchEvent(Net::MatchEvent(Net::kMatchEventMatchInfoUpdated, 1));
    EXPECT_EQ(Sends(), before);

    network.match.AddPlayer(kLocalUser, u"Ash", 0);
    panel->SetMode(PartyPanel::kModeMatch);
    before = Sends();
    panel->OnPartyEvent(Net::PartyEventBase(Net::PET_PartyMemberAdded, true, mmtest::kParty));
    EXPECT_EQ(Sends(), before);
    panel->OnMatchEvent(Net::MatchEvent(Net::kMatchEventMatchInfoUpdated, 1));
    panel->OnMatchEvent(Net::MatchEvent(Net::kMatchEventHostMigration, 1));
    EXPECT_EQ(Sends() - before, 2u);
}

// Every two seconds of the calendar clock the list is sent again; a clock set back sends
// nothing.
TEST_F(PartyPanelTest, TheListIsSentAgainEveryTwoSeconds)
{
    const size_t start = Sends();
    now += 1;
    panel->OnUpdate(0.0f);
    EXPECT_EQ(Sends(), start);
    now += 1;
    panel->OnUpdate(0.0f);
    EXPECT_EQ(Sends(), start + 1);
    now -= 100;
    panel->OnUpdate(0.0f);
    EXPECT_EQ(Sends(), start + 1);
    now += 102;
    panel->OnUpdate(0.0f);
    EXPECT_EQ(Sends(), start + 2);
}

// The frame time goes out as a grade: 0 below 62 ms, 1 below 72, 2 below 84, 3 below 100.
TEST_F(PartyPanelTest, FrameTimesAreSentAsGrades)
{
    struct Case
    {
        uint16_t frameMS;
        double grade;
    };
    for (const Case c : {Case{61, 0}, Case{62, 1}, Case{99, 3}, Case{100, 4}})
    {
        network.party.info = Net::PartyInfo();
        network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, c.frameMS));
        panel->Refresh();
        EXPECT_EQ(Row(0)[9].GetNumber(), c.grade) << c.frameMS;
    }
}

// The leader gets the kick item for another member while no search runs in party mode; not
// on his own row, not while searching, not in match mode, never as a member.
TEST_F(PartyPanelTest, OnlyTheIdleLeaderMayKickAnotherMember)
{
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10), true);
    network.party.AddMember(77, u"Bo", 1, Metadata(0, 0, 1, 10));
    struct Case
    {
        const char* what;
        int32_t slot;
        bool leader;
        bool searching;
        std::vector<std::u16string> items;
    };
    const std::u16string profile = u"Profile";
    const std::u16string stats = u"Statistics";
    const std::u16string befriend = u"Add friend";
    const Case cases[] = {
        {"leader, other member", 1, true, false, {profile, stats, befriend, u"Mute", u"Kick"}},
        {"leader, own row", 0, true, false, {profile, stats}},
        {"leader while searching", 1, true, true, {profile, stats, befriend, u"Mute"}},
        {"member", 1, false, false, {profile, stats, befriend, u"Mute"}},
    };
    for (const Case& c : cases)
    {
        network.quickMatch.leader = c.leader;
        network.quickMatch.polling = c.searching;
        menus.clear();
        panel->OnItemClick(std::to_string(c.slot).c_str());
        ASSERT_EQ(menus.size(), 1u) << c.what;
        EXPECT_EQ(LastMenu(), c.items) << c.what;
        EXPECT_EQ(menus.back().title.GetText(), c.slot == 0 ? u"Ash" : u"Bo") << c.what;
    }

    // In match mode the rows are the team's players: no kick either.
    network.quickMatch.polling = false;
    network.quickMatch.leader = true;
    network.match.AddPlayer(kLocalUser, u"Ash", 0);
    network.match.AddPlayer(77, u"Bo", 0);
    panel->SetMode(PartyPanel::kModeMatch);
    menus.clear();
    panel->OnItemClick("1");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(LastMenu(), (std::vector<std::u16string>{profile, stats, befriend, u"Mute"}));

    // The kick removes the member's station with the panel's reason.
    panel->SetMode(PartyPanel::kModeParty);
    menus.clear();
    panel->OnItemClick("1");
    ASSERT_EQ(menus.size(), 1u);
    const PopupMenuInfo::Item& kick = menus.back().items.back();
    EXPECT_EQ(kick.result(2, kick.data), 1);
    ASSERT_EQ(network.party.kicks.size(), 1u);
    EXPECT_EQ(network.party.kicks[0].first, 501u);  // Bo's station
    EXPECT_EQ(network.party.kicks[0].second, "PartyPanel::OnKickPlayer");
}

// A member's row from his slot and metadata: an unreadable record is the cleared row (not the
// unknown hero texts), race 254 and a hero outside the race's list keep the random texts and
// picture, and only the local member reports his race.
TEST_F(PartyPanelTest, MemberRowsComeFromTheirSlotAndMetadata)
{
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(1, 0, 12, 40), true);
    network.party.AddMember(71, u"Rnd", 1, Metadata(254, 0, 3, 40));
    network.party.AddMember(72, u"Far", 2, Metadata(0, 9, 3, 40));
    network.party.AddMember(73, u"Cut", 3, Metadata(0, 0, 3, 40).substr(0, 7));
    network.party.AddMember(74, u"Nil", 4, "");
    network.party.AddMember(75, u"Out", -1, Metadata(0, 0, 3, 40));
    network.party.info.advertisement.slots[0].pingToHostMS = 33;
    const std::string random = "generic/fe/game_setup/heroes/hero_xs_random";
    struct Case
    {
        size_t member;
        std::u16string name, race, hero;
        std::string image;
        bool placeholder;
        int32_t slot;
        uint8_t localRace;
    };
    const Case cases[] = {
        {0, u"Ash", u"Vesk", u"Archon", "heroes/archon", false, 0, 1},
        {1, u"Rnd", u"Random", u"Random", random, false, 1, 200},
        {2, u"Far", u"Ordovars", u"Random", random, false, 2, 200},
        {3, u"Unknown", u"", u"", "", true, 3, 200},
        {4, u"Unknown", u"", u"", "", true, 4, 200},
        {5, u"Unknown", u"", u"", "", true, -1, 200},
    };
    std::vector<Net::PartyMemberInfo> members;
    ASSERT_TRUE(network.party.GetMembers(Net::PartyInterface::kPartyID, members));
    for (const Case& c : cases)
    {
        PartyPanelEntry entry;
        uint8_t localRace = 200;
        PartyPanel::FillMemberEntry(entry, localRace, members[c.member], network.party.info);
        const std::string what = base::Utf16ToUtf8(members[c.member].name);
        EXPECT_EQ(entry.name, c.name) << what;
        EXPECT_EQ(entry.raceName, c.race) << what;
        EXPECT_EQ(entry.heroName, c.hero) << what;
        EXPECT_EQ(entry.heroIcon, c.image) << what;
        EXPECT_EQ(entry.isPlaceholder, c.placeholder) << what;
        EXPECT_EQ(entry.slotIndex, c.slot) << what;
        EXPECT_EQ(localRace, c.localRace) << what;
        EXPECT_EQ(entry.userID, c.placeholder ? 0u : members[c.member].userID) << what;
        EXPECT_EQ(entry.voiceState, c.placeholder ? 0 : (c.member == 0 ? 2 : 1)) << what;
        EXPECT_EQ(entry.rankText, c.placeholder ? u"" : (c.member == 0 ? u"Rank 12" : u"Rank 3"))
            << what;
        EXPECT_EQ(entry.stationValue, c.member == 0 ? 1 : 0) << what;  // the host's station
    }
    PartyPanelEntry local;
    uint8_t race = 0;
    PartyPanel::FillMemberEntry(local, race, members[0], network.party.info);
    EXPECT_TRUE(local.isLocal);
    EXPECT_EQ(local.pingMS, 33u);
    EXPECT_EQ(local.frameTimeMS, 40u);
}

// The voice item of a row: none for the local user, mute when not muted, unmute for any mute;
// the items switch only the user's own mute and never act over a system mute.
TEST_F(PartyPanelTest, VoiceItemsSwitchOnlyTheUsersOwnMute)
{
    using Voice = Net::VoiceInterface;
    struct Case
    {
        const char* what;
        uint64_t user;
        int32_t muteState;
        std::vector<std::u16string> items;
        int32_t result;
        std::vector<std::pair<uint64_t, int32_t>> mutes;
    };
    const Case cases[] = {
        {"local user", kLocalUser, Voice::kNotMuted, {}, 0, {}},
        {"not muted", 77, Voice::kNotMuted, {u"Mute"}, 1, {{77, 3}}},
        {"muted by the user", 77, Voice::kPlayerMute, {u"Unmute"}, 1, {{77, -3}}},
        // Outside the party: the user's mute goes off, the team mute stays.
        {"team mute", 77, Voice::kTeamMute, {u"Unmute"}, 1, {{77, -3}}},
        {"system mute", 77, Voice::kSystemMute, {u"Unmute"}, 0, {}},
    };
    for (const Case& c : cases)
    {
        network.voice.muteStates = {{c.user, c.muteState}};
        network.voice.mutes.clear();
        PopupMenuInfo menu;
        panel->AddVoiceMenuItem(menu, c.user);
        menus = {menu};
        EXPECT_EQ(LastMenu(), c.items) << c.what;
        if (!menu.items.empty())
        {
            const PopupMenuInfo::Item& item = menu.items.front();
            EXPECT_EQ(item.result(0, item.data), c.result) << c.what;
        }
        EXPECT_EQ(network.voice.mutes, c.mutes) << c.what;
    }
    // Another kind of item datum does nothing.
    PopupMenuInfo::ItemData other;
    EXPECT_EQ(panel->OnMutePlayer(0, &other), 0);
    EXPECT_TRUE(network.voice.mutes.empty());
}

// A list source other than the party or the match shows an empty list; a kick for a slot that
// is gone since the menu opened is ignored.
TEST_F(PartyPanelTest, UnknownSourcesListNothingAndStaleKicksAreIgnored)
{
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10), true);
    network.party.AddMember(77, u"Bo", 1, Metadata(0, 0, 1, 10));
    for (const int32_t source : {2, -1})
    {
        const size_t before = Sends();
        panel->SetMode(source);
        EXPECT_EQ(Sends(), before + 1) << source;  // sent, with no rows
        EXPECT_TRUE(Rows().empty()) << source;
    }
    panel->SetMode(PartyPanel::kModeParty);
    EXPECT_EQ(Rows().size(), 3u);
    for (const int32_t slot : {2, 5, -1})
    {
        PartyPanel::SlotIndexItemData stale(slot);
        EXPECT_EQ(panel->OnKickPlayer(0, &stale), 0) << slot;
    }
    EXPECT_TRUE(network.party.kicks.empty());
    PartyPanel::SlotIndexItemData bo(1);
    EXPECT_EQ(panel->OnKickPlayer(0, &bo), 1);
    EXPECT_EQ(network.party.kicks.size(), 1u);
}

// A hero click opens the owning matchmaking form's hero selection (here the form has none and
// says so) whatever the row, but only for a text that starts with a number.
TEST_F(PartyPanelTest, AHeroClickNeedsANumber)
{
    MatchMakingForm form(nullptr);
    panel->SetParent(&form);
    testsupport::TraceCapture traces;
    struct Case
    {
        const char* text;
        bool opens;
    };
    for (const Case c :
         {Case{"1", true}, Case{" 2", true}, Case{"-3", true}, Case{"7x", true}, Case{"x7", false},
          Case{"", false}, Case{"-", false}, Case{nullptr, false}})
    {
        const size_t before = traces.Count("ShowHeroSelect");
        panel->OnHeroClick(c.text);
        EXPECT_EQ(traces.Count("ShowHeroSelect") - before, c.opens ? 1u : 0u)
            << (c.text != nullptr ? c.text : "null");
    }
    panel->SetParent(nullptr);
}

// A click on an empty place invites friends, but explains in a box while a search runs or a
// match is set up; a click that names no slot does nothing.
TEST_F(PartyPanelTest, AnEmptyPlaceInvitesUnlessTheSearchIsOn)
{
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10), true);
    panel->OnItemClick("2");
    EXPECT_EQ(invites, 1);
    EXPECT_EQ(boxes->GetBoxCount(), 0u);

    network.quickMatch.polling = true;
    panel->OnItemClick("2");
    EXPECT_EQ(invites, 1);
    EXPECT_EQ(LastBox(), std::make_pair(std::u16string(u"Busy"), std::u16string(u"Not now")));

    for (const char* bad : {"-1", "", "2x", "99999999999"})
    {
        panel->OnItemClick(bad);
    }
    EXPECT_EQ(invites, 1);
    EXPECT_EQ(boxes->GetBoxCount(), 1u);
    EXPECT_TRUE(menus.empty());
}

// The description holds the panel's rows, answers its calls and raises its events.
TEST(PartyPanelMovie, ItsDescriptionKeepsThePanelsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/party_panel.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/party_mc/member0_btn/name_txt", "/party_mc/member2_btn/rank_txt",
                            "/party_mc/member3_btn/name_txt", "/party_mc/hero_btn"};
    contract.calls.assign(std::begin(PartyPanel::kMovieCalls), std::end(PartyPanel::kMovieCalls));
    contract.events.assign(std::begin(PartyPanel::kMovieEvents),
                           std::end(PartyPanel::kMovieEvents));
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
