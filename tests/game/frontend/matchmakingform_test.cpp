// The matchmaking screen on its own description: the automatch types a party may choose, the
// party's type messages, the start button and the search it starts, a player who leaves the
// match found, the question to leave the party, the search status, the party's countdown and
// the member metadata a hero choice publishes.

#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/formfactory.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/gameobj/messages/matchmakingmessage.h"
#include "game/scaleform/uicontract.h"
#include "matchmakingtestsupport.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchoptions.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/quickmatchevents.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using mmtest::kLocalUser;
using mmtest::Metadata;

std::vector<uint8_t> Body(std::initializer_list<uint32_t> words)
{
    MessageBuffer buffer;
    for (const uint32_t word : words)
    {
        buffer.WriteUInt32(word);
    }
    return buffer.GetBytes();
}

std::vector<uint8_t> TypeMessage(uint32_t typeIndex)
{
    MatchMakingMessage message;
    message.WriteModeSelection(typeIndex);
    return message.GetBody();
}

class MatchMakingFormTest : public mmtest::OnlineScreenTest
{
protected:
    void SetUp() override
    {
        OnlineScreenTest::SetUp();
        std::string error;
        screen = std::make_unique<mmtest::ScreenOfDescription>(MatchMakingForm::kFormId, error);
        ASSERT_TRUE(error.empty()) << error;
        network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10), true);
        form = std::make_unique<MatchMakingForm>(nullptr);
        party = std::make_unique<PartyPanel>(nullptr);
        party->SetNames("_root.party", "party_panel.swf", PartyPanel::kFormId);
        form->AddChild(party.get());
    }
    void TearDown() override
    {
        form.reset();
        party.reset();
        screen.reset();
        PartyProgressionHelper::PartyProgresser::Instance().Reinitialise();
        OnlineScreenTest::TearDown();
    }
    // Shown with the init data (none: the profile's type, 1 without a profile).
    void Show(std::shared_ptr<BaseForm::InitInfoData> data = nullptr)
    {
        BaseForm::ChildRequest request;
        request.initData = std::move(data);
        form->Initialize(request);
    }
    void Receive(const std::vector<uint8_t>& data)
    {
        form->OnPartyEvent(Net::ReceivedPartyDataEvent(mmtest::kParty, 77, u"Bo", data));
    }
    // Answers the last box with its first (1) or second (2) button, as the movie raises it.
    void Answer(int32_t button)
    {
        if (button == 1)
        {
            boxes->OnButton1("box");
        }
        else
        {
            boxes->OnButton2("box");
        }
    }

    std::unique_ptr<mmtest::ScreenOfDescription> screen;
    std::unique_ptr<MatchMakingForm> form;
    std::unique_ptr<PartyPanel> party;
};

TEST(MatchMakingText, PartyCountdownLines)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile(mmtest::kTexts, bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "mmtext", &error)) << error;
    std::u16string text;
    FormatPartyCountdown(0, text);
    EXPECT_EQ(text, u"Now");
    FormatPartyCountdown(5, text);
    EXPECT_EQ(text, u"Next search in 5");
    Localizer::ResUnload("mmtext");
}

// The table's rows by index and by type id; nothing outside them.
TEST(MatchMakingTypes, RowsByIndexAndById)
{
    ASSERT_NE(GetAutomatchTypeRow(2), nullptr);
    EXPECT_EQ(GetAutomatchTypeRow(2)->partySize, 3);
    EXPECT_EQ(GetAutomatchTypeRow(-1), nullptr);
    EXPECT_EQ(GetAutomatchTypeRow(5), nullptr);
    ASSERT_NE(FindAutomatchType(6), nullptr);
    EXPECT_EQ(FindAutomatchType(6)->nameText, 9122954u);
    EXPECT_EQ(FindAutomatchType(4), nullptr);
}

// A party takes only the types its size fits: three members only row 2; any other choice, or
// one of no row, keeps the type it had. Alone every row may be chosen.
TEST_F(MatchMakingFormTest, APartyOfThreeMayChooseOnlyRowTwo)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    struct Case
    {
        const char* choice;
        int32_t aloneGives;
        int32_t threeGive;
    };
    const Case cases[] = {
        {"0;0", 0, 1}, {"0;1", 1, 1}, {"0;2", 2, 2}, {"0;3", 3, 1},
        {"0;4", 4, 1}, {"0;7", 1, 1}, {"1;2", 1, 1}, {"0;", 1, 1},
    };
    for (const bool three : {false, true})
    {
        if (three)
        {
            network.party.AddMember(77, u"Bo", 1, Metadata(0, 0, 1, 10));
            network.party.AddMember(78, u"Cy", 2, Metadata(0, 0, 1, 10));
        }
        for (const Case& c : cases)
        {
            form->SelectGameType(1);
            form->OnSelectMatchType(c.choice);
            EXPECT_EQ(form->GetTypeIndex(), three ? c.threeGive : c.aloneGives)
                << c.choice << (three ? " (three)" : " (alone)");
        }
    }
    // Nothing is chosen while the form is not interactive.
    form->SelectGameType(1);
    form->SetInteractive(false);
    form->OnSelectMatchType("0;2");
    EXPECT_EQ(form->GetTypeIndex(), 1);
    // The movie's drop-down shows the chosen type.
    EXPECT_EQ(screen->Last("Receive_SetDropDownSelection")[1].GetNumber(), 1.0);
}

// The party host answers a member's request (kind 1) with his own type (kind 0).
TEST_F(MatchMakingFormTest, ARequestForTheTypeIsAnsweredWithTheHostsType)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 3));
    network.party.sent.clear();
    MatchMakingMessage request;
    request.WriteRequestModeSelection(77);
    Receive(request.GetBody());
    ASSERT_EQ(network.party.sent.size(), 1u);
    EXPECT_EQ(network.party.sent[0], TypeMessage(3));
    EXPECT_EQ(network.party.sent[0], Body({0, 3}));

    // A member does not answer; he asks the host himself.
    network.party.host = false;
    network.party.sent.clear();
    Receive(request.GetBody());
    EXPECT_TRUE(network.party.sent.empty());
    form->RequestMatchType();
    ASSERT_EQ(network.party.sent.size(), 1u);
    MessageBuffer read(network.party.sent[0]);
    uint32_t kind = 9;
    uint64_t user = 0;
    EXPECT_TRUE(read.ReadUInt32(kind) && read.ReadUInt64(user));
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(user, kLocalUser);
}

// A member takes the leader's type; a message of another kind, of no type row, or cut short
// changes nothing and sends nothing.
TEST_F(MatchMakingFormTest, OnlyAWholeTypeMessageOfATableRowIsApplied)
{
    network.party.host = false;
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        int32_t type;
    };
    const Case cases[] = {
        {"kind 0, row 4", TypeMessage(4), 4},
        {"kind 2", Body({2, 3}), 1},
        {"kind 7", Body({7, 0}), 1},
        {"row 5", TypeMessage(5), 1},
        {"row 0xFFFFFFFF", TypeMessage(0xFFFFFFFFu), 1},
        {"no bytes", {}, 1},
        {"the kind cut short", {0, 0, 0}, 1},
        {"no row", Body({0}), 1},
        {"kind 1 on a member", Body({1, 77, 0}), 1},
    };
    for (const Case& c : cases)
    {
        form->SelectGameType(1);
        network.party.sent.clear();
        Receive(c.data);
        EXPECT_EQ(form->GetTypeIndex(), c.type) << c.what;
        EXPECT_TRUE(network.party.sent.empty()) << c.what;
    }
    // The party host keeps his own type whatever a member sends.
    network.party.host = true;
    form->SelectGameType(1);
    Receive(TypeMessage(3));
    EXPECT_EQ(form->GetTypeIndex(), 1);
}

// A player who leaves the match found clears it, the match is left, the box tells who went;
// once it is answered the next update searches again.
TEST_F(MatchMakingFormTest, APlayerLeavingTheFoundMatchMakesTheFormSearchAgain)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    network.match.idle = false;  // in the match found
    form->OnQuickMatchEvent(Net::QuickMatchCompleteEvent());
    ASSERT_TRUE(form->IsMatchFound());
    EXPECT_EQ(party->GetMode(), PartyPanel::kModeMatch);
    EXPECT_FALSE(screen->Last("Receive_SetBackButtonsEnabled")[0].GetBool());

    Net::DepartedPlayerInfo departed;
    departed.userID = 77;
    departed.name = u"Bo";
    form->OnMatchEvent(Net::RemovePlayerEvent(departed));
    EXPECT_FALSE(form->IsMatchFound());
    EXPECT_EQ(party->GetMode(), PartyPanel::kModeParty);
    EXPECT_EQ(network.match.disconnects, 1);
    EXPECT_EQ(LastBox(),
              std::make_pair(std::u16string(u"Player left"), std::u16string(u"Bo left")));
    EXPECT_TRUE(screen->Last("Receive_SetBackButtonsEnabled")[0].GetBool());

    network.match.idle = true;  // the match is left
    form->Update();
    EXPECT_TRUE(network.quickMatch.searches.empty());
    Answer(1);
    EXPECT_TRUE(form->IsRestartPending());
    form->Update();
    ASSERT_EQ(network.quickMatch.searches.size(), 1u);
    EXPECT_EQ(network.quickMatch.searches[0].matchTypeID, 2u);
    EXPECT_EQ(network.quickMatch.searches[0].playersWanted, 4u);
    EXPECT_EQ(network.quickMatch.searches[0].players, std::vector<std::u16string>{u"Ash"});
    EXPECT_FALSE(form->IsRestartPending());
    EXPECT_FALSE(screen->Last("Receive_SetMapPreferencesButtonVisible")[0].GetBool());

    // Before the match was found a leaving player changes nothing.
    form->OnMatchEvent(Net::RemovePlayerEvent(departed));
    EXPECT_EQ(boxes->GetBoxCount(), 0u);
}

// While searching a leaving player ends the search when the match is already left, or when
// the search is not the local player's; otherwise the search starts over at once.
TEST_F(MatchMakingFormTest, ALeavingPlayerStopsOrRestartsARunningSearch)
{
    struct Case
    {
        const char* what;
        bool matchIdle;
        bool leader;
        int stops;
        size_t searches;
    };
    const Case cases[] = {
        {"match left", true, true, 1, 0},
        {"another's search", false, false, 1, 0},
        {"own search in the match", false, true, 0, 1},
    };
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    for (const Case& c : cases)
    {
        network.quickMatch = mmtest::FakeQuickMatch();
        network.quickMatch.polling = true;
        network.quickMatch.leader = c.leader;
        network.match.idle = c.matchIdle;
        form->SetMatchFound(true);
        Net::DepartedPlayerInfo departed;
        departed.name = u"Bo";
        form->OnMatchEvent(Net::RemovePlayerEvent(departed));
        EXPECT_EQ(network.quickMatch.stops, c.stops) << c.what;
        EXPECT_EQ(network.quickMatch.searches.size(), c.searches) << c.what;
        EXPECT_EQ(network.match.disconnects, 0) << c.what;
        Answer(1);
    }
}

// The start button: "Search" while a search can start, "Cancel" while the local player's
// search runs, never enabled once the match is found; the map preferences only before a
// search; the type drop-down only for the leader while no search runs.
TEST_F(MatchMakingFormTest, TheStartButtonFollowsTheSearch)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    struct Case
    {
        const char* what;
        bool polling;
        bool leader;
        bool hosting;
        bool matchIdle;
        bool found;
        const char16_t* text;
        bool enabled;
        bool mapPreferences;
        bool dropDown;
    };
    const Case cases[] = {
        {"idle leader", false, true, false, true, false, u"Search", true, true, true},
        {"member", false, false, false, true, false, u"Search", false, false, false},
        {"in a match", false, true, false, false, false, u"Search", false, false, true},
        {"own search", true, true, false, false, false, u"Cancel", true, false, false},
        {"hosting the found match", true, true, true, false, false, u"Cancel", false, false, false},
        {"the leader's search", true, false, false, false, false, u"Cancel", false, false, false},
        {"match found", true, true, false, false, true, u"Cancel", false, false, false},
    };
    for (const Case& c : cases)
    {
        network.quickMatch.polling = c.polling;
        network.quickMatch.leader = c.leader;
        network.quickMatch.hosting = c.hosting;
        network.match.idle = c.matchIdle;
        form->SetMatchFound(c.found);
        form->Update();
        EXPECT_EQ(screen->Last("Receive_SetStartButtonText")[0].GetStringW(), c.text) << c.what;
        EXPECT_EQ(screen->Last("Receive_SetStartButtonEnabled")[0].GetBool(), c.enabled) << c.what;
        EXPECT_EQ(screen->Last("Receive_SetMapPreferencesButtonVisible")[0].GetBool(),
                  c.mapPreferences)
            << c.what;
        EXPECT_EQ(screen->Last("Receive_SetDropDownEnabled")[1].GetBool(), c.dropDown) << c.what;
        EXPECT_EQ(screen->Last("Receive_ShowSearchingAnimation")[0].GetBool(), c.polling) << c.what;
    }
    // The movie shows the button's text.
    EXPECT_EQ(screen->Text("/start_btn/label"), u"Cancel");

    // A click starts the idle leader's search and stops it again.
    form->SetMatchFound(false);
    network.quickMatch = mmtest::FakeQuickMatch();
    network.match.idle = true;
    form->OnClickStart("");
    ASSERT_EQ(network.quickMatch.searches.size(), 1u);
    form->OnClickStart("");
    EXPECT_EQ(network.quickMatch.stops, 1);
}

// The search status lines: the third only while players are wanted.
TEST_F(MatchMakingFormTest, TheSearchStatusNamesThePlayersOnlyWhileSomeAreWanted)
{
    Show();
    Net::QuickMatchPollState state;
    state.advertisementsFound = 4;
    state.candidates = 2;
    state.playersInMatch = 3;
    state.playersWanted = 6;
    form->OnQuickMatchEvent(Net::QuickMatchPollEvent(state));
    std::vector<GFxStoredValue> status = screen->Last("Receive_UpdateSearchStatus");
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[0].GetStringW(), u"Found 4");
    EXPECT_EQ(status[1].GetStringW(), u"Candidates 2");
    EXPECT_EQ(status[2].GetStringW(), u"Players 3 of 6");
    state.playersWanted = 0;
    form->OnQuickMatchEvent(Net::QuickMatchPollEvent(state));
    status = screen->Last("Receive_UpdateSearchStatus");
    ASSERT_EQ(status.size(), 3u);
    EXPECT_EQ(status[2].GetStringW(), u"");
    EXPECT_EQ(screen->Text("/searching_mc/status2_txt"), u"Candidates 2");
}

// The back button asks a party of two; the second answer stays and makes the form answer the
// back button again, the first leaves the party (ending the search). Alone the form leaves
// at once.
TEST_F(MatchMakingFormTest, LeavingAPartyAsksFirst)
{
    Show();
    network.party.AddMember(77, u"Bo", 1, Metadata(0, 0, 1, 10));
    form->OnClickBack("");
    EXPECT_FALSE(form->IsInteractive());
    EXPECT_EQ(LastBox(), std::make_pair(std::u16string(u"Leave?"), std::u16string(u"Really?")));
    form->OnClickBack("");  // the box is open: refused
    EXPECT_EQ(boxes->GetBoxCount(), 1u);
    Answer(2);
    EXPECT_TRUE(form->IsInteractive());
    EXPECT_EQ(network.party.leaves, 0);

    network.quickMatch.polling = true;
    form->OnClickBack("");
    Answer(1);
    EXPECT_EQ(network.party.leaves, 1);
    EXPECT_EQ(network.quickMatch.stops, 1);

    network.party.info = Net::PartyInfo();
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10), true);
    form->SetInteractive(true);
    form->OnClickBack("");
    EXPECT_EQ(network.party.leaves, 2);
    EXPECT_EQ(boxes->GetBoxCount(), 0u);
}

// A hero choice for the local member's party slot publishes race, hero, rank and frame time in
// his slot; a cancelled choice, or one for another's slot, publishes nothing.
TEST_F(MatchMakingFormTest, AHeroChoiceIsPublishedInTheMembersSlot)
{
    Show();
    network.party.AddMember(77, u"Bo", 1, Metadata(0, 0, 1, 10));
    network.party.published.clear();
    form->OnHeroChosen(-1, 255, 255, -1);
    form->OnHeroChosen(1, 1, 0, -1);
    EXPECT_TRUE(network.party.published.empty());
    form->OnHeroChosen(0, 1, 0, -1);
    ASSERT_EQ(network.party.published.size(), 1u);
    EXPECT_EQ(network.party.published[0].first, 0);
    PartySearchInfo published;
    ASSERT_TRUE(ReadMemberMetadata(network.party.published[0].second, published));
    EXPECT_EQ(published.raceID, 1);
    EXPECT_EQ(published.heroIndex, 0);
    EXPECT_EQ(published.rankValue, 1u);
    EXPECT_EQ(published, form->GetSearchInfo());
}

// Hosting the found match publishes the type's options; the complete match mutes the other
// team and takes the type's frame time; a player from outside the party starts muted.
TEST_F(MatchMakingFormTest, TheFoundMatchGetsTheTypesOptionsMutesAndFrameTime)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 4));  // team free-for-all, 6 players
    form->OnQuickMatchEvent(Net::QuickMatchHostEvent());
    const Net::MatchOptions options = Net::MatchOptions::Of(network.match.optionsText);
    EXPECT_EQ(options.winConditionIndex, 2);
    EXPECT_EQ(options.options.size(), kGameOptionEntries.size());
    ASSERT_FALSE(options.options.empty());
    EXPECT_EQ(options.options[0], std::make_pair(kOptionTickets, GetDefaultTickets(2)));

    network.match.idle = false;
    network.match.AddPlayer(kLocalUser, u"Ash", 0);
    network.match.AddPlayer(77, u"Bo", 0);
    network.match.AddPlayer(99, u"Cy", 1);
    form->OnQuickMatchEvent(Net::QuickMatchCompleteEvent());
    EXPECT_TRUE(form->IsMatchFound());
    EXPECT_EQ(network.match.reportedFrameMS, std::vector<uint16_t>{10});  // no history: 10 ms
    const std::vector<std::pair<uint64_t, int32_t>> teamMutes = {
        {77, -Net::VoiceInterface::kTeamMute}, {99, Net::VoiceInterface::kTeamMute}};
    EXPECT_EQ(network.voice.mutes, teamMutes);

    network.voice.mutes.clear();
    network.party.AddMember(77, u"Bo", 1, Metadata(0, 0, 1, 10));
    for (const uint64_t user : {uint64_t{77}, uint64_t{123}})
    {
        Net::MatchPlayerInfo player;
        player.userID = user;
        form->OnMatchEvent(Net::AddPlayerEvent(player));
    }
    EXPECT_EQ(network.voice.mutes,
              (std::vector<std::pair<uint64_t, int32_t>>{{123, Net::VoiceInterface::kTeamMute}}));
}

// The party's countdown ticks once a calendar second into the chat; at its end the form
// searches.
TEST_F(MatchMakingFormTest, ThePartysCountdownEndsInASearch)
{
    Plat::VirtualClock clock(0);
    clock.SetCalendarSeconds(5000);
    Plat::Time::SetClock(&clock);
    PartyProgressionHelper::PartyProgresser& progresser =
        PartyProgressionHelper::PartyProgresser::Instance();
    progresser.StartCountdown(2);
    Show();
    form->Update();
    EXPECT_TRUE(network.quickMatch.searches.empty());
    clock.Advance(1000000);
    form->Update();
    EXPECT_TRUE(progresser.HasPendingCountdown());
    EXPECT_TRUE(network.quickMatch.searches.empty());
    clock.Advance(1000000);
    form->Update();
    EXPECT_FALSE(progresser.HasPendingCountdown());
    EXPECT_EQ(network.quickMatch.searches.size(), 1u);
    Plat::Time::SetClock(nullptr);
}

// The progresser's count itself: every second left is heard, 0 included, then the end; a
// clock set back counts nothing.
TEST(PartyProgresserCountdown, EverySecondLeftThenTheEnd)
{
    PartyProgressionHelper::PartyProgresser& progresser =
        PartyProgressionHelper::PartyProgresser::Instance();
    progresser.Reinitialise();
    std::vector<int32_t> heard;
    int ends = 0;
    progresser.StartCountdown(3);
    progresser.SetCountdownHooks([&heard](int32_t left) { heard.push_back(left); },
                                 [&ends] { ++ends; });
    progresser.UpdateCountdown(100);  // the count starts
    progresser.UpdateCountdown(99);
    progresser.UpdateCountdown(101);
    EXPECT_EQ(heard, std::vector<int32_t>{2});
    progresser.UpdateCountdown(105);
    EXPECT_EQ(heard, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(ends, 1);
    progresser.UpdateCountdown(110);
    EXPECT_EQ(ends, 1);
    progresser.Reinitialise();
}

// The party's countdown is said at multiples of 5 and from 5 down; 9 to 6 are not.
TEST(MatchMakingText, OnlyMultiplesOfFiveAndTheLastFiveAreAnnounced)
{
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile(mmtest::kTexts, bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "mmtext", &error)) << error;
    const std::vector<std::pair<int32_t, const char16_t*>> cases = {
        {15, u"Next search in 15"},
        {10, u"Next search in 10"},
        {9, nullptr},
        {8, nullptr},
        {7, nullptr},
        {6, nullptr},
        {5, u"Next search in 5"},
        {1, u"Next search in 1"},
        {0, u"Now"},
    };
    for (const auto& [seconds, said] : cases)
    {
        std::u16string text = u"untouched";
        EXPECT_EQ(FormatPartyCountdown(seconds, text), said != nullptr) << seconds;
        EXPECT_EQ(text, said != nullptr ? said : u"untouched") << seconds;
    }
    Localizer::ResUnload("mmtext");
}

// Without a profile the remembered type reads 0 and the screen starts on 2v2 (row 1).
TEST_F(MatchMakingFormTest, WithoutAProfileTheScreenStartsOnRowOne)
{
    EXPECT_EQ(MatchMakingForm::GetLastMatchMakingType(), 0);
    MatchMakingForm::SetLastMatchMakingType(3);  // nowhere to write: nothing happens
    Show();
    EXPECT_EQ(form->GetTypeIndex(), 1);
}

// The profile's remembered type: read truncated, anything outside 0 to 4 reads 1; only 0 to 4
// are written; init data overrides it.
class MatchMakingProfileTest : public MatchMakingFormTest
{
protected:
    void SetUp() override
    {
        MatchMakingFormTest::SetUp();
        ASSERT_TRUE(PlayerProfileMan::Create(folder.Path() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Ash");
        ASSERT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Ash"));
    }
    void TearDown() override
    {
        form.reset();
        PlayerProfileMan::Destroy();
        MatchMakingFormTest::TearDown();
    }
    void Store(double value)
    {
        Velloc& settings = PlayerProfileMan::Instance()->GetCurrentProfile()->GetSettings();
        ASSERT_TRUE(settings.PushTable(MatchMakingForm::kProfileTable, true));
        settings.SetNumber(MatchMakingForm::kLastTypeSetting, value);
        settings.PopTable();
    }

    testsupport::TempFolder folder;
};

TEST_F(MatchMakingProfileTest, TheRememberedTypeReadsTruncatedAndOnlyTableRowsAreWritten)
{
    EXPECT_EQ(MatchMakingForm::GetLastMatchMakingType(), 1);  // no entry
    const std::vector<std::pair<double, int32_t>> cases = {
        {0.0, 0}, {3.0, 3}, {4.9, 4}, {5.0, 1}, {-0.5, 1}, {-1.0, 1}, {1e12, 1},
    };
    for (const auto& [stored, reads] : cases)
    {
        Store(stored);
        EXPECT_EQ(MatchMakingForm::GetLastMatchMakingType(), reads) << stored;
        form = std::make_unique<MatchMakingForm>(nullptr);
        Show();
        EXPECT_EQ(form->GetTypeIndex(), reads) << stored;
    }
    Store(2.0);
    for (const int32_t refused : {5, -1})
    {
        MatchMakingForm::SetLastMatchMakingType(refused);
        EXPECT_EQ(MatchMakingForm::GetLastMatchMakingType(), 2) << refused;
    }
    MatchMakingForm::SetLastMatchMakingType(4);
    EXPECT_EQ(MatchMakingForm::GetLastMatchMakingType(), 4);

    // Init data overrides the profile, and the chosen type is remembered.
    form = std::make_unique<MatchMakingForm>(nullptr);
    Show(std::make_shared<MatchMakingForm::InitData>(1, 0));
    EXPECT_EQ(form->GetTypeIndex(), 0);
    EXPECT_EQ(MatchMakingForm::GetLastMatchMakingType(), 0);
}

// A member joining re-fits the type: the smallest party size that holds the party, the later
// of two rows of that size; a party larger than every type keeps the current one. The show
// step fits too, and a member's screen asks the host for the type.
TEST_F(MatchMakingFormTest, TheTypeFitsThePartySize)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    // The list: drop-down 0, its title, the five names in table order.
    const std::vector<GFxStoredValue> list = screen->Last("Receive_PopulateDropDownList");
    ASSERT_EQ(list.size(), 7u);
    EXPECT_EQ(list[0].GetNumber(), 0.0);
    EXPECT_EQ(list[1].GetStringW(), u"Match type");
    EXPECT_EQ(list[2].GetStringW(), u"1v1");
    EXPECT_EQ(list[6].GetStringW(), u"Teams");
    EXPECT_EQ(screen->Text("/types_title_txt"), u"Match type");
    EXPECT_EQ(screen->Text("/types_mc/type_3/label"), u"Free for all");

    struct Case
    {
        size_t members;
        int32_t from;
        int32_t to;
    };
    const Case cases[] = {
        {1, 0, 0}, {1, 3, 3}, {2, 0, 4}, {2, 3, 4}, {2, 1, 1}, {2, 4, 4},
        {3, 0, 2}, {3, 1, 2}, {3, 3, 2}, {3, 4, 2}, {4, 1, 1}, {4, 2, 2},
    };
    for (const Case& c : cases)
    {
        network.party.info = Net::PartyInfo();
        network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10), true);
        for (size_t i = 1; i < c.members; ++i)
        {
            network.party.AddMember(80 + i, u"Bo", static_cast<int32_t>(i), Metadata(0, 0, 1, 10));
        }
        form->SelectGameType(c.from);
        const size_t fills = screen->Calls("Receive_PopulateDropDownList");
        Net::PartyMemberInfo joined;
        joined.userID = 80;
        testsupport::TraceCapture trace;
        form->OnPartyEvent(Net::PartyMemberAddedEvent(mmtest::kParty, joined));
        EXPECT_EQ(form->GetTypeIndex(), c.to) << c.members << " on " << c.from;
        EXPECT_EQ(trace.Count("no type for a party of 4, the type stays"), c.members > 3 ? 1u : 0u)
            << c.members << " on " << c.from;
        EXPECT_EQ(screen->Calls("Receive_PopulateDropDownList"), fills + (c.from != c.to ? 1 : 0))
            << c.members << " on " << c.from;
    }

    // The current index again only re-sends the drop-down selection. The party progresser
    // keeps the type for the screen after the next game.
    form->SelectGameType(2);
    EXPECT_EQ(PartyProgressionHelper::PartyProgresser::Instance().GetInitValue(), 2u);
    network.party.sent.clear();
    const size_t selections = screen->Calls("Receive_SetDropDownSelection");
    form->SelectGameType(2);
    EXPECT_EQ(screen->Calls("Receive_SetDropDownSelection"), selections + 1);
    EXPECT_TRUE(network.party.sent.empty());
    testsupport::TraceCapture trace;
    form->SelectGameType(7);  // no row: the type stays
    EXPECT_EQ(form->GetTypeIndex(), 2);
    EXPECT_EQ(trace.Count("no type 7, the type stays"), 1u);

    // A member of a party of three shown on 1v1 lands on 3v3 and asks the host.
    network.party.info = Net::PartyInfo();
    network.party.AddMember(kLocalUser, u"Ash", 0, Metadata(0, 0, 1, 10));
    network.party.AddMember(81, u"Bo", 1, Metadata(0, 0, 1, 10), true);
    network.party.AddMember(82, u"Cy", 2, Metadata(0, 0, 1, 10));
    network.party.host = false;
    network.party.sent.clear();
    form = std::make_unique<MatchMakingForm>(nullptr);
    Show(std::make_shared<MatchMakingForm::InitData>(1, 0));
    EXPECT_EQ(form->GetTypeIndex(), 2);
    ASSERT_EQ(network.party.sent.size(), 1u);
    MessageBuffer read(network.party.sent[0]);
    uint32_t kind = 9;
    EXPECT_TRUE(read.ReadUInt32(kind));
    EXPECT_EQ(kind, 1u);
}

// The local user removed from the party leaves the screen, with the box for no free slot (2)
// or a kick (3); another member's removal changes nothing.
TEST_F(MatchMakingFormTest, RemovalFromThePartyLeavesTheScreen)
{
    Show();
    struct Case
    {
        uint64_t user;
        int32_t reason;
        int leaves;
        size_t boxes;
    };
    const Case cases[] = {
        {kLocalUser, Net::MemberRemovedInfo::kReasonNoSlot, 1, 1},
        {kLocalUser, Net::MemberRemovedInfo::kReasonKicked, 1, 1},
        {kLocalUser, Net::MemberRemovedInfo::kReasonLeft, 1, 0},
        {77, Net::MemberRemovedInfo::kReasonKicked, 0, 0},
    };
    for (const Case& c : cases)
    {
        network.party.leaves = 0;
        const size_t before = boxes->GetBoxCount();
        Net::MemberRemovedInfo removed;
        removed.userID = c.user;
        removed.reasonKind = c.reason;
        form->OnPartyEvent(Net::PartyMemberRemovedEvent(mmtest::kParty, removed));
        EXPECT_EQ(network.party.leaves, c.leaves) << c.user << " " << c.reason;
        EXPECT_EQ(boxes->GetBoxCount(), before + c.boxes) << c.user << " " << c.reason;
        if (c.boxes > 0)
        {
            EXPECT_EQ(LastBox(),
                      std::make_pair(std::u16string(u"Removed"), std::u16string(u"Gone")));
        }
    }
}

// A click while searching cancels the search; the next one searches the then current type.
TEST_F(MatchMakingFormTest, AClickWhileSearchingCancelsAndTheNextSearchesTheNewType)
{
    Show(std::make_shared<MatchMakingForm::InitData>(1, 1));
    form->OnClickStart("");
    ASSERT_EQ(network.quickMatch.searches.size(), 1u);
    EXPECT_EQ(network.quickMatch.searches[0].matchTypeID, 2u);
    form->OnClickStart("");
    EXPECT_EQ(network.quickMatch.stops, 1);
    form->SelectGameType(3);
    form->OnClickStart("");
    ASSERT_EQ(network.quickMatch.searches.size(), 2u);
    EXPECT_EQ(network.quickMatch.searches[1].matchTypeID, 5u);
    EXPECT_EQ(network.quickMatch.searches[1].playersWanted, 6u);

    // A click during the party's countdown ends the countdown.
    PartyProgressionHelper::PartyProgresser& progresser =
        PartyProgressionHelper::PartyProgresser::Instance();
    progresser.StartCountdown(10);
    form->OnClickStart("");
    EXPECT_FALSE(progresser.HasPendingCountdown());
    EXPECT_EQ(network.quickMatch.stops, 2);
}

// The quick match can search only for the party's leader, with no match disconnecting and no
// match being hosted.
TEST_F(MatchMakingFormTest, OnlineReadyNeedsTheLeaderNoDisconnectAndNoHosting)
{
    struct Case
    {
        bool leader;
        bool disconnecting;
        bool hosting;
        bool ready;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, false, false, false},
        {true, true, false, false},
        {true, false, true, false},
    };
    for (const Case& c : cases)
    {
        network.quickMatch.leader = c.leader;
        network.quickMatch.hosting = c.hosting;
        network.match.disconnecting = c.disconnecting;
        EXPECT_EQ(IsOnlineReady(), c.ready) << c.leader << c.disconnecting << c.hosting;
    }
    Net::NetworkManager::InstallForTests(nullptr);
    EXPECT_FALSE(IsOnlineReady());
    Net::NetworkManager::InstallForTests(&network);
}

// The local member's choice goes into his match slot: written on the match host, asked of the
// host and readied on a client; nothing outside a match or for a user the match lacks.
TEST_F(MatchMakingFormTest, TheLocalSlotIsWrittenOnTheHostAndAskedForOnAClient)
{
    network.match.AddPlayer(77, u"Bo", 0);
    network.match.AddPlayer(kLocalUser, u"Ash", 1);
    std::vector<uint8_t> vesk;
    ASSERT_TRUE(MatchSetupHelpers::BuildSlotMetaData({&vesk, 1, Net::kSlotPlayer, -1}));
    ASSERT_FALSE(vesk.empty());
    using Write = mmtest::FakeMatch::SlotWrite;
    struct Case
    {
        const char* what;
        bool connected;
        bool host;
        uint64_t user;
        uint8_t race;
        std::vector<Write> set;
        std::vector<Write> asked;
    };
    const Case cases[] = {
        {"no match", false, true, kLocalUser, 1, {}, {}},
        {"host", true, true, kLocalUser, 1, {{1, 0, 1, vesk}}, {}},
        {"client", true, false, kLocalUser, 1, {}, {{1, 0, 1, vesk}}},
        {"no race", true, true, kLocalUser, Net::kNoRace, {{1, 0, Net::kNoRace, {}}}, {}},
        {"unknown user", true, true, 99, 1, {}, {}},
    };
    for (const Case& c : cases)
    {
        network.match.idle = !c.connected;
        network.match.host = c.host;
        network.match.slotsSet.clear();
        network.match.slotsAsked.clear();
        network.match.readied.clear();
        PublishLocalSlot(c.user, 0, c.race, -1);
        EXPECT_EQ(network.match.slotsSet, c.set) << c.what;
        EXPECT_EQ(network.match.slotsAsked, c.asked) << c.what;
        EXPECT_EQ(network.match.readied.size(), c.asked.size()) << c.what;
        if (!c.asked.empty())
        {
            EXPECT_EQ(network.match.readied[0], std::make_pair(kLocalUser, true)) << c.what;
        }
    }
}

// The factories of the matchmaking and game set-up screens make their forms and say so.
TEST_F(MatchMakingFormTest, TheFactoriesMakeTheirFormsAndTraceIt)
{
    testsupport::TraceCapture trace;
    std::unique_ptr<FormFactory> factories[] = {std::make_unique<FactoryT<MatchMakingForm>>(),
                                                std::make_unique<FactoryT<GameSetupForm>>()};
    const char* ids[] = {"matchmaking", "game_setup_movie"};
    for (size_t i = 0; i < 2; ++i)
    {
        const std::unique_ptr<BaseForm> made(factories[i]->CreateForm(nullptr));
        ASSERT_NE(made, nullptr) << ids[i];
        EXPECT_STREQ(factories[i]->GetFormId(), ids[i]);
        EXPECT_EQ(trace.Count(std::string("FactoryT - CreateForm ") + ids[i]), 1u) << ids[i];
    }
    EXPECT_NE(dynamic_cast<MatchMakingForm*>(
                  std::unique_ptr<BaseForm>(factories[0]->CreateForm(nullptr)).get()),
              nullptr);
}

// The description holds the screen's controls, answers its calls and raises its events.
TEST(MatchMakingMovie, ItsDescriptionKeepsTheFormsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/matchmaking.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/types_title_txt",   "/start_btn",       "/map_preferences_btn",
                            "/back_btn",          "/types_mc/type_4", "/searching_mc/status3_txt",
                            "/info_mc/close_btn", "/countdown_txt"};
    contract.calls.assign(std::begin(MatchMakingForm::kMovieCalls),
                          std::end(MatchMakingForm::kMovieCalls));
    contract.events.assign(std::begin(MatchMakingForm::kMovieEvents),
                           std::end(MatchMakingForm::kMovieEvents));
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
