// The kick-vote boxes over their three panels: the automatic ballot against the worse score
// after 15 seconds, the vote queue, a vote that ends the local prompt and confirmation about
// the same station, a departing station's votes and prompts, the initiate prompt's countdown
// and time-out, and the ping texts.
#include "game/gamemodui/bindings/bindingkickvotebox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/hudbindingtestkit.h"
#include "game/gamemodui/bindings/kickvotesession.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/kickvotebox.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/tracecapture.h"

namespace
{
constexpr uint64_t kAlice = 11;
constexpr uint64_t kBruno = 12;
constexpr uint64_t kCarla = 13;
constexpr uint64_t kDario = 14;
// Left out of FakeSession's stations, so GetStationInfo fails for it.
constexpr uint64_t kGone = 99;  // a station the match does not have

// One string per line: the id, a tab, the text. %1% and %2% are filled in by the boxes, so 9110918
// becomes "Kick Carla in 15". The tests compare whole texts, so a change here has to be made there
// too.
constexpr const char* kStrings =
    "9098966\tStart a vote?\n"
    "9098969\t%1% lags\n"
    "9098972\tContinue?\n"
    "9098976\tPlayer\n"
    "9098977\tPing\n"
    "9098978\tLag\n"
    "9098979\tRemove %1% (by %2%)\n"
    "9110316\tKick %1%\n"
    "9110915\tComplaints\n"
    "9110918\tKick %1% in %2%\n";

// One recorded call of VoteToKickPlayer. The tests meet three kinds: {x, true, true} starts a vote
// from the prompt, {x, false, false} declines to start one, and {x, true, false} is a vote cast in
// the vote box.
struct Ballot
{
    uint64_t station;
    bool kick;
    bool initiate;
    bool operator==(const Ballot&) const = default;
};

// Stands in for the match: a fixed set of stations whose numbers the tests can change, and a list
// of the ballots the boxes send. Sending a ballot has no effect on the stations, so whatever the
// boxes do afterwards is their own doing.
class FakeSession : public KickVoteSession
{
public:
    struct Station
    {
        std::u16string name;
        uint16_t ping = 0;
        int32_t lag = 0;
        int32_t complaints = 0;
    };
    std::map<uint64_t, Station> stations{
        {kAlice, {u"Alice"}}, {kBruno, {u"Bruno"}}, {kCarla, {u"Carla"}}, {kDario, {u"Dario"}}};
    std::vector<Ballot> ballots;

    bool GetStationInfo(uint64_t station, KickVoteStationInfo& out) const override
    {
        const auto found = stations.find(station);
        if (found == stations.end())
        {
            // False is how an unknown station is reported; out is then left untouched and must not
            // be read.
            return false;
        }
        out.name = found->second.name;
        out.pingMilliseconds = found->second.ping;
        return true;
    }
    std::u16string GetStationPlayerName(uint64_t station) const override
    {
        const auto found = stations.find(station);
        return found != stations.end() ? found->second.name : u"";
    }
    // at() throws for a station that is not in the map, so lag and complaints may be asked only
    // after the station is known to exist. GetStationInfo and the name lookup accept any id.
    int32_t GetStationLagTime(uint64_t station) const override { return stations.at(station).lag; }
    int32_t GetStationComplaints(uint64_t station) const override
    {
        return stations.at(station).complaints;
    }
    void VoteToKickPlayer(uint64_t station, bool kick, bool initiate) override
    {
        ballots.push_back({station, kick, initiate});
    }
};

// Puts the three boxes on one host and one session, over three recording movies and a virtual
// clock. Tests queue votes or prompts, move time on with Wait, press buttons through movie events,
// and then read the panel texts and the recorded ballots.
class KickVoteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first test runs SetUp again for each of its cases on the same fixture object, so the
        // ballots and changed stations of the case before have to be thrown away here.
        m_session = FakeSession();
        ASSERT_TRUE(hudbindingtest::LoadStringTable(kStrings, "kickvote_test"));
        // Set before the boxes are made, so that all of their countdowns run on the test's clock
        // and never on real time.
        Plat::Time::SetClock(&m_clock);
        SFMovieManager::Create();
        m_initiatePanel = AddPanel<InitiateKickVoteBox>(m_initiateView.Get());
        m_confirmPanel = AddPanel<InitiateKickVoteConfirmBox>(m_confirmView.Get());
        m_votePanel = AddPanel<KickVoteBox>(m_voteView.Get());
        // Handles the queued movie requests, so all three panels are registered before the
        // bindings that use them are added.
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        m_prompt = Add<BindingInitiateKickVoteBox>(BindingHostField::InitiateKickVoteBox);
        m_confirm =
            Add<BindingInitiateKickVoteConfirmBox>(BindingHostField::InitiateKickVoteConfirmBox);
        m_votes = Add<BindingKickVoteBox>(BindingHostField::KickVoteBox);
        Frame();
    }
    void TearDown() override
    {
        // The bindings go before the panels they work on. The clock is given back at the end
        // because m_clock belongs to the fixture and dies with it.
        m_host.reset();
        SFMovieManager::Destroy();
        for (const int32_t slot : {InitiateKickVoteBox::kPanelSlot,
                                   InitiateKickVoteConfirmBox::kPanelSlot, KickVoteBox::kPanelSlot})
        {
            ClearPanelMovieID(slot);
        }
        Plat::Time::SetClock(nullptr);
        Localizer::ResUnload("kickvote_test");
    }

    template <class Panel>
    Panel* AddPanel(GFxMovieView* view)
    {
        auto* panel = new Panel(view);
        SFMovieManager::Instance()->AddMovie(panel, Panel::kLayer);
        // The boxes start hidden, so a visible panel in a test means that a binding has opened it.
        panel->SetVisible(false);
        return panel;
    }
    template <class Kind>
    Kind* Add(BindingHostField field)
    {
        auto* binding = new Kind(m_host.get(), &m_session);
        m_host->AddBinding(binding);
        // Besides being added for updates, each binding is set in its own host field. A vote also
        // has to end the prompt and the confirmation, and the station notices are given nothing
        // but the host, so this is the link between the boxes.
        m_host->SetFieldBinding(field, binding);
        return binding;
    }

    void Frame() { m_host->Update(m_context); }
    // Frames over `milliseconds` of the clock, ten a second.
    void Wait(int milliseconds)
    {
        // Time moves in steps of 100 ms with a frame after each, so a time-out fires in the step
        // that reaches it. Wait(14900) stops one step short of 15 seconds, and Wait(100) then
        // completes them. A value that is not a multiple of 100 is rounded up.
        for (int passed = 0; passed < milliseconds; passed += 100)
        {
            m_clock.Advance(100 * 1000);
            Frame();
        }
    }
    static std::u16string Text(SFMovie* panel, const char* path)
    {
        const auto* text = dynamic_cast<SFText*>(panel->FindWidget(path));
        // A text no string table holds, so a wrong path fails the comparison instead of passing
        // for an empty text.
        return text != nullptr ? text->GetText().GetText() : u"(no widget)";
    }
    static bool Shown(SFMovie* panel, const char* path)
    {
        // The path has to exist in the panel; the result of the lookup is used without a check.
        return panel->FindWidget(path)->IsVisible();
    }
    static void Press(GFxMovieView* view, const char* button)
    {
        // Goes in as the movie's own release event with the button's path as the argument, so the
        // panel's event handling is tested along with the binding.
        static_cast<RecordingMovieView&>(*view).RaiseFSCommand("OnRelease", button);
    }

    Plat::VirtualClock m_clock{5'000'000};
    FakeSession m_session;
    GFxPtr<RecordingMovieDef> m_initiateDef{
        GFxNew<RecordingMovieDef>("initiate_kick_vote_box.uid", 480.0f, 200.0f)};
    GFxPtr<GFxMovieView> m_initiateView{m_initiateDef->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_confirmDef{
        GFxNew<RecordingMovieDef>("initiate_kick_vote_confirm_box.uid", 560.0f, 240.0f)};
    GFxPtr<GFxMovieView> m_confirmView{m_confirmDef->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_voteDef{
        GFxNew<RecordingMovieDef>("kick_vote_box.uid", 720.0f, 300.0f)};
    GFxPtr<GFxMovieView> m_voteView{m_voteDef->CreateInstance(true)};
    InitiateKickVoteBox* m_initiatePanel = nullptr;
    InitiateKickVoteConfirmBox* m_confirmPanel = nullptr;
    KickVoteBox* m_votePanel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    BindingInitiateKickVoteBox* m_prompt = nullptr;
    BindingInitiateKickVoteConfirmBox* m_confirm = nullptr;
    BindingKickVoteBox* m_votes = nullptr;
};

// The score is lag plus complaints, and the higher one is kicked. The cases give 3 against 3,
// where the tie goes against the accused, then 0 against 4, and 7 against 5, where the vote turns
// on the initiator. The countdown stands on the button of whoever would be kicked.
TEST_F(KickVoteTest, AfterFifteenSecondsTheBoxVotesAgainstTheWorseScore)
{
    const struct
    {
        const char* what;
        int32_t initiatorLag, initiatorComplaints, accusedLag, accusedComplaints;
        uint64_t kicked;
        const char* countdownButton;
        const char16_t* countdown;
    } cases[] = {
        {"a tie goes against the accused", 2, 1, 1, 2, kCarla, "/player2_btn/player2_btn_txt",
         u"Kick Carla in 15"},
        {"the accused lags more", 0, 0, 4, 0, kCarla, "/player2_btn/player2_btn_txt",
         u"Kick Carla in 15"},
        {"the initiator lags more", 6, 1, 3, 2, kBruno, "/player1_btn/player1_btn_txt",
         u"Kick Bruno in 15"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once, so each case first takes that state down and
        // builds its own. The last one is left for the framework's TearDown.
        TearDown();
        SetUp();
        m_session.stations[kBruno].lag = c.initiatorLag;
        m_session.stations[kBruno].complaints = c.initiatorComplaints;
        m_session.stations[kCarla].lag = c.accusedLag;
        m_session.stations[kCarla].complaints = c.accusedComplaints;
        // The accused comes first and the initiator second, while the box shows them the other way
        // round, the initiator in row 1.
        m_votes->QueueVote(kCarla, kBruno);
        ASSERT_TRUE(m_votePanel->IsVisible());
        EXPECT_TRUE(m_votes->IsBound());
        EXPECT_EQ(Text(m_votePanel, "/title_txt"), u"Remove Carla (by Bruno)");
        // Row 1 the initiator, row 2 the accused.
        EXPECT_EQ(Text(m_votePanel, "/name1_txt"), u"Bruno");
        EXPECT_EQ(Text(m_votePanel, "/name2_txt"), u"Carla");
        EXPECT_EQ(Text(m_votePanel, "/name1_title_txt"), u"Player");
        EXPECT_EQ(Text(m_votePanel, "/complaints2_title_txt"), u"Complaints");
        // Builds a one-character text from the digit, so the lag times in the table have to stay
        // between 0 and 9.
        EXPECT_EQ(Text(m_votePanel, "/lagtime1_txt"), std::u16string(1, u'0' + c.initiatorLag));
        EXPECT_EQ(m_votes->GetScore(0), c.initiatorLag + c.initiatorComplaints);
        EXPECT_EQ(m_votes->GetScore(1), c.accusedLag + c.accusedComplaints);
        // The clock has not moved, so this frame writes the full 15 seconds on the button.
        Frame();
        EXPECT_EQ(Text(m_votePanel, c.countdownButton), c.countdown);
        // 14.9 seconds of the 15 have passed, and no ballot may be out yet.
        Wait(14900);
        EXPECT_TRUE(m_session.ballots.empty());
        Wait(100);
        EXPECT_EQ(m_session.ballots, (std::vector<Ballot>{{c.kicked, true, false}}));
        EXPECT_FALSE(m_votePanel->IsVisible());
        EXPECT_FALSE(m_votes->IsArmed());
        Wait(20000);
        EXPECT_EQ(m_session.ballots.size(), 1u);  // one ballot per vote
    }
}

// Votes are shown one at a time in the order they came in. The end of one brings up the next in
// the same call, without a frame in between.
TEST_F(KickVoteTest, ASecondVoteWaitsAndAnUnknownStationsVoteIsSkipped)
{
    testsupport::TraceCapture trace("BindingKickVoteBox::ShowInternal");
    m_votes->QueueVote(kCarla, kBruno);
    m_votes->QueueVote(kGone, kBruno);
    m_votes->QueueVote(kDario, kAlice);
    EXPECT_EQ(m_votes->GetAccused(), kCarla);
    // The vote about the unknown station still counts as waiting: stations are checked when a
    // vote's turn comes, not when it is queued.
    EXPECT_EQ(m_votes->GetQueuedCount(), 2u);
    Wait(5000);
    // The button path has to match exactly; a release from a clip below the button is no vote.
    Press(m_voteView.Get(), "/player1_btn/elsewhere");  // an event with an argument of its own
    EXPECT_TRUE(m_session.ballots.empty());
    Press(m_voteView.Get(), "/player1_btn");  // to kick the initiator
    EXPECT_EQ(m_session.ballots, (std::vector<Ballot>{{kBruno, true, false}}));
    // The vote about a station the match does not have is traced and passed over.
    EXPECT_EQ(m_votes->GetAccused(), kDario);
    EXPECT_EQ(m_votes->GetInitiator(), kAlice);
    EXPECT_TRUE(m_votePanel->IsVisible());
    EXPECT_TRUE(m_votes->IsArmed());
    ASSERT_EQ(trace.Lines().size(), 1u);
    // The trace names both stations and whether each was found: 99 is not in the match, while 12,
    // Bruno, is.
    EXPECT_NE(trace.Lines()[0].find("playerStationID[99] : isValid[0], senderStationID[12] : "
                                    "isValid[1]"),
              std::string::npos);
    // The second vote's time runs from its own start.
    Wait(14900);
    EXPECT_EQ(m_session.ballots.size(), 1u);
    Wait(100);
    EXPECT_EQ(m_session.ballots.back(), (Ballot{kDario, true, false}));
    EXPECT_EQ(m_votes->GetAccused(), KickVoteBinding::kNoStation);
}

// Once a vote about a station exists there is no point in asking the local player to start one, so
// its prompts, shown or waiting, and its confirmation close without a ballot. What counts is the
// accused station of the vote.
TEST_F(KickVoteTest, AVoteEndsTheLocalPromptAndConfirmationAboutTheSameStation)
{
    m_prompt->QueueStation(kCarla);
    m_prompt->QueueStation(kDario);
    m_prompt->QueueStation(kCarla);  // asked again while waiting
    ASSERT_EQ(m_prompt->GetCurrentStation(), kCarla);
    EXPECT_EQ(Text(m_initiatePanel, "/title_txt"), u"Carla lags");
    m_confirm->Open(kCarla);
    EXPECT_TRUE(m_confirmPanel->IsVisible());
    EXPECT_EQ(Text(m_confirmPanel, "/continue_txt"), u"Continue?");

    m_votes->QueueVote(kCarla, kBruno);
    // Every prompt about Carla went without a ballot; Dario's is asked now.
    EXPECT_EQ(m_prompt->GetCurrentStation(), kDario);
    // Dario moved up from the queue and the second prompt about Carla was dropped, so nothing
    // waits any more.
    EXPECT_EQ(m_prompt->GetQueuedCount(), 0u);
    EXPECT_EQ(Text(m_initiatePanel, "/title_txt"), u"Dario lags");
    EXPECT_FALSE(m_confirmPanel->IsVisible());
    EXPECT_EQ(m_confirm->GetStation(), KickVoteBinding::kNoStation);
    EXPECT_TRUE(m_session.ballots.empty());
    EXPECT_EQ(m_votes->GetAccused(), kCarla);
    // A confirmation about another station leaves the prompts alone.
    m_confirm->Open(kAlice);
    m_votes->QueueVote(kDario, kAlice);
    // Dario's prompt ends although the vote about him is still waiting behind Carla's: prompts are
    // ended when a vote is queued, not when it is shown.
    EXPECT_EQ(m_prompt->GetCurrentStation(), KickVoteBinding::kNoStation);
    EXPECT_FALSE(m_initiatePanel->IsVisible());
    EXPECT_TRUE(m_confirmPanel->IsVisible());
    EXPECT_EQ(m_votes->GetQueuedCount(), 1u);
}

// Three of the four votes name Carla: as the accused on screen, as the initiator of a waiting one,
// and as the accused of the last. Only Bruno's vote about Alice survives, and it is shown at once.
// The prompts keep just Dario.
TEST_F(KickVoteTest, ADepartingStationEndsEveryVoteAndPromptThatNamesIt)
{
    m_votes->QueueVote(kCarla, kBruno);
    m_votes->QueueVote(kDario, kCarla);  // Carla started this one
    m_votes->QueueVote(kAlice, kBruno);
    m_votes->QueueVote(kCarla, kDario);
    m_prompt->QueueStation(kCarla);
    m_prompt->QueueStation(kDario);
    m_prompt->QueueStation(kCarla);
    m_confirm->Open(kCarla);
    Wait(3000);

    // The session still lists Carla, so all the clearing below comes from this notice and not from
    // a failed station lookup.
    KickVoteNotices::OnStationLeft(m_host.get(), kCarla);
    EXPECT_TRUE(m_session.ballots.empty());
    EXPECT_EQ(m_votes->GetAccused(), kAlice);
    EXPECT_EQ(m_votes->GetQueuedCount(), 0u);
    EXPECT_TRUE(m_votes->IsArmed());
    EXPECT_FALSE(m_confirmPanel->IsVisible());
    EXPECT_EQ(m_prompt->GetCurrentStation(), kDario);
    EXPECT_EQ(m_prompt->GetQueuedCount(), 0u);
    // The last vote leaves: the box closes without a ballot.
    KickVoteNotices::OnStationLeft(m_host.get(), kAlice);
    EXPECT_FALSE(m_votePanel->IsVisible());
    // The panel is hidden by the notice itself, while the unbinding is checked after the next
    // frame.
    Frame();
    EXPECT_FALSE(m_votes->IsBound());
    EXPECT_TRUE(m_session.ballots.empty());
}

// The prompt has 15 seconds. Letting them run out and answering no on the confirmation send the
// same ballot, {station, false, false}, and both bring up the next waiting prompt.
TEST_F(KickVoteTest, TheInitiatePromptCountsDownAndVotesAgainstWhenTimeRunsOut)
{
    m_prompt->QueueStation(kCarla);
    m_prompt->QueueStation(kDario);
    ASSERT_TRUE(m_initiatePanel->IsVisible());
    EXPECT_EQ(Text(m_initiatePanel, "/question_txt"), u"Start a vote?");
    EXPECT_EQ(Text(m_initiatePanel, "/timer_txt"), u"15");
    Wait(5500);
    // 15 - 5.5 leaves 9.5 seconds, and the text drops the fraction.
    EXPECT_EQ(Text(m_initiatePanel, "/timer_txt"), u"9");
    // While the confirmation is shown the countdown holds and nothing is answered.
    m_confirm->Open(kCarla);
    // Longer than the 9.5 seconds left, so if the countdown were not held the prompt would have
    // voted by now.
    Wait(10000);
    EXPECT_EQ(Text(m_initiatePanel, "/timer_txt"), u"9");
    EXPECT_TRUE(m_session.ballots.empty());
    Press(m_confirmView.Get(), "/no_btn");
    EXPECT_EQ(m_session.ballots, (std::vector<Ballot>{{kCarla, false, false}}));
    EXPECT_EQ(m_prompt->GetCurrentStation(), kDario);
    // The next prompt starts with its own full 15 seconds and takes over nothing from the 9 left
    // on the first.
    EXPECT_EQ(Text(m_initiatePanel, "/timer_txt"), u"15");
    Wait(14900);
    EXPECT_EQ(m_session.ballots.size(), 1u);
    Wait(100);
    EXPECT_EQ(m_session.ballots.back(), (Ballot{kDario, false, false}));
    EXPECT_FALSE(m_initiatePanel->IsVisible());
    // The kick button starts a vote.
    m_prompt->QueueStation(kAlice);
    Press(m_initiateView.Get(), "/kick_btn");
    // Both flags are set: the local player votes to kick and is also the one who starts the vote.
    EXPECT_EQ(m_session.ballots.back(), (Ballot{kAlice, true, true}));
    EXPECT_FALSE(m_initiatePanel->IsVisible());
}

// The same limits as in the player list: below 50, 50 to 99, 100 or more, and no text for 0. Carla
// is the accused and so stands in row 2, hence the ping2 paths.
TEST_F(KickVoteTest, PingsShowInTheTextOfTheirSpeed)
{
    const struct
    {
        uint16_t ping;
        const char* shown;  // null: none
        const char16_t* text;
    } cases[] = {
        {49, "/ping2_mc/fast_txt", u"49"},
        {50, "/ping2_mc/medium_txt", u"50"},
        {99, "/ping2_mc/medium_txt", u"99"},
        {100, "/ping2_mc/slow_txt", u"100"},
        {0, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ping);
        m_session.stations[kCarla].ping = c.ping;
        // No frame follows before the checks, so the pings have to be filled in as the box opens.
        m_votes->QueueVote(kCarla, kBruno);
        for (const char* path :
             {"/ping2_mc/fast_txt", "/ping2_mc/medium_txt", "/ping2_mc/slow_txt"})
        {
            // Compared as std::string so that the characters count and not the addresses of the
            // two literals.
            const bool shown = c.shown != nullptr && std::string(path) == c.shown;
            EXPECT_EQ(Shown(m_votePanel, path), shown) << path;
            if (shown)
            {
                EXPECT_EQ(Text(m_votePanel, path), c.text);
            }
        }
        // Closes the vote without a ballot. Otherwise the next case's vote would wait in the
        // queue, and the box would go on showing the old ping.
        KickVoteNotices::OnStationLeft(m_host.get(), kCarla);
        Frame();
    }
}
}  // namespace
