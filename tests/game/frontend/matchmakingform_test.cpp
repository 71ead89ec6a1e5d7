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
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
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
            form->ApplyType(1);
            form->OnSelectMatchType(c.choice);
            EXPECT_EQ(form->GetTypeIndex(), three ? c.threeGive : c.aloneGives)
                << c.choice << (three ? " (three)" : " (alone)");
        }
    }
    // Nothing is chosen while the form is not interactive.
    form->ApplyType(1);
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
        form->ApplyType(1);
        network.party.sent.clear();
        Receive(c.data);
        EXPECT_EQ(form->GetTypeIndex(), c.type) << c.what;
        EXPECT_TRUE(network.party.sent.empty()) << c.what;
    }
    // The party host keeps his own type whatever a member sends.
    network.party.host = true;
    form->ApplyType(1);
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
    PartyMemberMetadata published;
    ASSERT_TRUE(ReadMemberMetadata(network.party.published[0].second, published));
    EXPECT_EQ(published.raceID, 1);
    EXPECT_EQ(published.heroIndex, 0);
    EXPECT_EQ(published.rankValue, 1u);
    EXPECT_EQ(published, form->GetLocalMetadata());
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

// The description holds the screen's controls, answers its calls and raises its events.
TEST(MatchMakingMovie, ItsDescriptionKeepsTheFormsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/matchmaking.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/start_btn",       "/map_preferences_btn",      "/back_btn",
                            "/types_mc/type_4", "/searching_mc/status3_txt", "/info_mc/close_btn",
                            "/countdown_txt"};
    contract.calls.assign(std::begin(MatchMakingForm::kMovieCalls),
                          std::end(MatchMakingForm::kMovieCalls));
    contract.events.assign(std::begin(MatchMakingForm::kMovieEvents),
                           std::end(MatchMakingForm::kMovieEvents));
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
