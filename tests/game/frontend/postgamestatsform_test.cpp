// The post-game statistics form over its own screen movie (the committed description), with a
// match of two people and a computer, the front end's popup menu and message boxes.

#include "game/game/src/frontend/scaleformfrontend/forms/postgamestatsform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/localizer.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "postgametestsupport.h"
#include "support/tracecapture.h"

namespace
{
using PartyProgressionHelper::PartyProgresser;

using postgametest::kAnn;
using postgametest::kBo;

// Shared by the fixture and the contract test, so both read the same description.
std::string ScreenPath()
{
    return std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/mp_postgame.uid";
}

// Runs the form without input or a front end around it: tests call its handlers directly and read
// the effects from movie views. The screen is a real runtime view whose journal Calls reads, while
// the popup and the message boxes sit on recording views. SetUp builds these and installs the
// network and set-up; Show then creates the form, so a test can change the match in between.
// Progressions and the installed instances are process-wide and are reset on both sides of a test.
class PostGameStatsFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PartyProgresser::Instance().Reinitialise();
        Net::NetworkManager::InstallForTests(&m_network);
        SFMovieManager::Create();
        SFMovieManager* movies = SFMovieManager::Instance();
        // The managers are given prepared recording views, so neither needs a movie of its own
        // from the sample data.
        m_popup = new PopupMenuManager(m_popupView.Get());
        movies->AddMovie(m_popup, PopupMenuManager::kLayer);
        m_boxes = new FEMessageBoxManager(m_boxView.Get(), &m_modal);
        movies->AddMovie(m_boxes, FEMessageBoxManager::kLayer);
        movies->Update(0.0f);

        // The computer is included as row 2, so that tests can show it has a row but neither a
        // decision to make nor a popup.
        postgametest::FillMatch(m_setup, m_match, true);
        ModSetup::SetInstance(&m_setup);

        GFxMovieData screen;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(ScreenPath(), screen, error)) << error;
        m_screenDefinition = GFxPtr<GFxMovieDef>(GFxNew<GFxMovieDefImpl>(std::move(screen)));
        m_screenView = GFxPtr<GFxMovieView>(m_screenDefinition->CreateInstance(true));
        // The form itself receives only the host movie; the shared form id is what ties it to this
        // screen view, where its calls are journaled. The screen movie therefore has to exist
        // before Show.
        m_screen =
            std::make_unique<FormScreenMovie>(m_screenView.Get(), PostGameStatsForm::kFormId);
    }
    void TearDown() override
    {
        // The form goes first, since its end withdraws the delegates it installed in the
        // progresser. The screen movie follows, then the movie manager with the popup and box
        // managers it owns, and only then the set-up and network they may use.
        m_form.reset();
        m_screen.reset();
        SFMovieManager::Destroy();
        ModSetup::SetInstance(nullptr);
        Net::NetworkManager::InstallForTests(nullptr);
        PartyProgresser::Instance().Reinitialise();
    }

    // The returned reference is into m_form and ends with the next Show or a reset of m_form.
    PostGameStatsForm& Show()
    {
        m_form = std::make_unique<PostGameStatsForm>(&m_host.movie);
        m_form->SetNames("_root.screen", "mp_postgame.swf", PostGameStatsForm::kFormId);
        // The match must be set before Initialize, because the rows and statuses are sent during
        // Show, before a first OnUpdate.
        m_form->SetMatch(&m_match);
        m_form->Initialize({});
        return *m_form;
    }

    // The screen's calls of that name, each as its arguments joined by ",".
    std::vector<std::string> Calls(const std::string& name) const
    {
        std::vector<std::string> calls;
        const auto* view = dynamic_cast<const GFxMovieViewImpl*>(m_screenView.Get());
        // The journal keeps the calls since the view was created, so results accumulate within a
        // test: after "false" and then "true" the list holds both, not the latest alone.
        view->GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind != GFxJournalKind::Invoke || entry.name != name)
                {
                    return;
                }
                std::string text;
                for (size_t i = 0; i < entry.args.size(); ++i)
                {
                    const GFxStoredValue& arg = entry.args[i];
                    text += i > 0 ? "," : "";
                    if (arg.GetType() == GFxValue::Boolean)
                    {
                        text += arg.GetBool() ? "true" : "false";
                    }
                    else if (arg.GetType() == GFxValue::Number)
                    {
                        // The cast drops the fraction and keeps expectations short: 0.0 becomes
                        // "0", where std::to_string of the double would give "0.000000".
                        text += std::to_string(static_cast<long long>(arg.GetNumber()));
                    }
                    else if (arg.GetType() == GFxValue::StringW)
                    {
                        // Each 16-bit unit is narrowed to one char, which is exact for ASCII text
                        // such as the names Ann, Bo and Bot.
                        text += std::string(arg.GetStringW().begin(), arg.GetStringW().end());
                    }
                    else
                    {
                        text += arg.GetString();
                    }
                }
                calls.push_back(text);
            });
        return calls;
    }
    // The title of the box created last, "" for none.
    std::u16string LastBoxTitle()
    {
        // The static_cast holds because m_boxView is created from a RecordingMovieDef. The title
        // is the first argument of the call; with no such call the result is empty.
        const auto* args =
            static_cast<RecordingMovieView&>(*m_boxView).LastInvokeArgs("Receive_CreateMessageBox");
        return args != nullptr && !args->empty() ? (*args)[0].GetStringW() : u"";
    }
    // Expected titles go through the same localizer as the form's, so the tests compare ids and do
    // not depend on the wording.
    static std::u16string Text(uint32_t id)
    {
        return std::u16string(Localizer::GetString(id).GetText());
    }

    postgametest::Network m_network;
    ModSetup m_setup;
    GameInfo m_match;
    ModalTracker m_modal;
    // Each definition is declared before its view because members are initialised in declaration
    // order and the view's initialiser calls CreateInstance on the definition.
    GFxPtr<RecordingMovieDef> m_popupDefinition{
        GFxNew<RecordingMovieDef>("popup_menu.uid", 200.0f, 100.0f)};
    GFxPtr<GFxMovieView> m_popupView{m_popupDefinition->CreateInstance(true)};
    GFxPtr<RecordingMovieDef> m_boxDefinition{
        GFxNew<RecordingMovieDef>("message_box.uid", 200.0f, 100.0f)};
    GFxPtr<GFxMovieView> m_boxView{m_boxDefinition->CreateInstance(true)};
    PopupMenuManager* m_popup = nullptr;     // the movie manager's
    FEMessageBoxManager* m_boxes = nullptr;  // the movie manager's
    GFxPtr<GFxMovieDef> m_screenDefinition;
    GFxPtr<GFxMovieView> m_screenView;
    std::unique_ptr<FormScreenMovie> m_screen;
    // Declared before m_form, which holds a pointer to its movie, so it is destroyed after the
    // form.
    formtest::RecordedMovie m_host;
    std::unique_ptr<PostGameStatsForm> m_form;
};

// A fresh form sends Next false; the first frame in which every person of the match has
// decided (1 or 2; the computer does not count) sends true, once; a decision taken back sends
// false again.
TEST_F(PostGameStatsFormTest, NextIsSentFalseThenTrueOnce)
{
    PostGameStatsForm& form = Show();
    EXPECT_EQ(Calls("Receive_SetNextEnabled"), std::vector<std::string>{"false"});
    struct Frame
    {
        // 0 means that no progression changes before this frame.
        uint64_t user;
        uint32_t progression;
        // The whole history expected after the frame, not just what the frame adds.
        std::vector<std::string> sent;
    };
    // Ann's 1 alone is not enough, and Bo's 3 leaves him undecided. His 2 completes the match and
    // sends "true"; the idle frame after it adds nothing. Ann's return to 0 then adds one "false".
    const Frame frames[] = {
        {0, 0, {"false"}},
        {kAnn, 1, {"false"}},
        {kBo, 3, {"false"}},  // 3 is no decision
        {kBo, 2, {"false", "true"}},
        {0, 0, {"false", "true"}},
        {kAnn, 0, {"false", "true", "false"}},
    };
    for (const Frame& frame : frames)
    {
        SCOPED_TRACE(frame.sent.size());
        if (frame.user != 0)
        {
            PartyProgresser::Instance().SetUserProgression(frame.user, frame.progression);
        }
        // Setting a progression sends nothing by itself here; the form compares the decisions in
        // OnUpdate and sends only a change.
        form.OnUpdate(1.0f / 30.0f);
        EXPECT_EQ(Calls("Receive_SetNextEnabled"), frame.sent);
    }
}

// The rows, the local info, tab 0 and the local player's status arrive with the form.
TEST_F(PostGameStatsFormTest, EveryPlayerOfTheMatchHasARow)
{
    Show();
    const std::vector<std::string> rows = Calls("Receive_PopulatePlayerStats");
    // The computer counts here, although it is left out when decisions are counted.
    ASSERT_EQ(rows.size(), 3u);
    // The commas on both sides make this match a whole argument, not a part of a longer name.
    EXPECT_NE(rows[0].find(",Ann,"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find(",Bo,"), std::string::npos) << rows[1];
    EXPECT_EQ(Calls("Receive_ShowTab"), std::vector<std::string>{"0"});
    EXPECT_EQ(Calls("Receive_PopulateLocalInfo").size(), 1u);
    // Row 0 is the local player; no status is sent for Bo or the computer at this point.
    EXPECT_EQ(Calls("Receive_SetPlayerStatus"), std::vector<std::string>{"0,0"});
    EXPECT_EQ(Calls("Receive_SetPartyUpStatus"), std::vector<std::string>{"0,0"});
    // For an ordinary match the call is not made at all, rather than made with "true".
    EXPECT_TRUE(Calls("Receive_SetSaveReplayEnabled").empty());
}

// A row's popup: the gamer card and statistics in an online match; the friend item only for a
// person on another machine while the match is connected, never on the local player's own row.
TEST_F(PostGameStatsFormTest, NoFriendItemOnTheOwnRow)
{
    PostGameStatsForm& form = Show();
    struct Case
    {
        const char* row;
        bool online;
        bool connected;
        bool onlineMatch;
        size_t items;  // 0: no popup
    };
    // Row "1" shows how the items add up: 3 with everything on, 2 when the lost connection removes
    // the friend item, 1 when only that item is left outside an online match. Row "0" then has
    // nothing left and opens no popup. Row "2" is the computer. The other texts are not valid
    // rows: "1 " shows that trailing characters are refused, and "-1" and "9" are out of range.
    const Case cases[] = {
        {"0", true, true, true, 2},  {"1", true, true, true, 3},  {"1", true, false, true, 2},
        {"1", true, true, false, 1}, {"0", true, true, false, 0}, {"2", true, true, true, 0},
        {"1", false, true, true, 0}, {"x", true, true, true, 0},  {"1 ", true, true, true, 0},
        {"", true, true, true, 0},   {"-1", true, true, true, 0}, {"9", true, true, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("row '") + c.row + "'");
        m_network.account.online = c.online;
        m_network.match.connected = c.connected;
        m_match.SetMatchFlag(c.onlineMatch);
        // A popup left open by the previous case would hide that a click opened none; closing also
        // brings the item count back to 0.
        m_popup->Close();
        form.OnClickPlayer(c.row);
        EXPECT_EQ(m_popup->IsShown(), c.items > 0);
        EXPECT_EQ(m_popup->GetItemCount(), c.items);
        if (c.items > 0)
        {
            // Only rows 0 and 1 ever have items, so the first character decides between the two
            // names.
            EXPECT_EQ(std::u16string(m_popup->GetTitle().GetText()),
                      c.row[0] == '0' ? u"Ann" : u"Bo");
        }
    }
}

// A watched replay cannot be saved again; a ranked match whose statistics could not be read
// says that its result will not count.
TEST_F(PostGameStatsFormTest, PlaybackDisablesSaveReplay)
{
    struct Case
    {
        uint32_t gameType;
        bool ranked;
        bool statsRead;
        // An empty list means that the call is never made, which differs from a call with "false".
        std::vector<std::string> saveReplay;
        bool unreported;
    };
    // The two effects are independent: the game type alone disables saving, and a ranked match
    // with unread statistics alone brings the box. The second case has both at once.
    const Case cases[] = {
        {GT_PLAYBACK, false, true, {"false"}, false},
        {GT_PLAYBACK, true, false, {"false"}, true},
        {16, true, false, {}, true},
        {16, true, true, {}, false},
        {16, false, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gameType);
        // Each case needs an empty journal and no boxes, so the fixture is rebuilt by hand. The
        // test framework's own TearDown pairs with the last SetUp.
        TearDown();
        SetUp();
        // The match is changed after SetUp, which fills it and marks its statistics as read, and
        // before Show, in which the form acts on these values.
        m_match.SetGameType(c.gameType);
        m_match.SetRanked(c.ranked);
        m_match.SetPlayerStatsRead(c.statsRead);
        PostGameStatsForm& form = Show();
        EXPECT_EQ(Calls("Receive_SetSaveReplayEnabled"), c.saveReplay);
        EXPECT_EQ(m_boxes->HasMessageBoxes(), c.unreported);
        if (c.unreported)
        {
            EXPECT_EQ(LastBoxTitle(), Text(PostGameStatsForm::kUnreportedTitle));
            m_boxes->DeleteAllMessageBoxes();
        }
        static_cast<void>(form);
    }
}

// Choice 0 leads to the game set-up (with the message while someone has not decided), 1 to
// matchmaking; other choices go nowhere.
TEST_F(PostGameStatsFormTest, TheContinueChoiceLeadsOn)
{
    PostGameStatsForm& form = Show();
    struct Case
    {
        int32_t choice;
        bool everyoneDecided;
        const char* screen;  // null: none
        bool undecidedMessage;
    };
    // The undecided message does not hold choice 0 back: the screen is still game_setup_movie.
    // Choice 1 goes on without a message although nobody has decided.
    const Case cases[] = {
        {0, false, "game_setup_movie", true},
        {0, true, "game_setup_movie", false},
        {1, false, "matchmaking", false},
        {7, false, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.choice);
        // Both people are set in each case, so nothing carries over: 1 and 2 are both decisions, 0
        // is none.
        PartyProgresser::Instance().SetUserProgression(kAnn, c.everyoneDecided ? 1 : 0);
        PartyProgresser::Instance().SetUserProgression(kBo, c.everyoneDecided ? 2 : 0);
        // This fixture has no transition form, so an attempt to change screen shows up as one
        // trace line naming the target. No line means that no change was tried.
        testsupport::TraceCapture trace("No transition form for the screen ");
        form.OnContinueChoice(c.choice);
        EXPECT_EQ(trace.Lines().size(), c.screen != nullptr ? 1u : 0u);
        if (c.screen != nullptr && !trace.Lines().empty())
        {
            EXPECT_NE(trace.Lines()[0].find(c.screen), std::string::npos) << trace.Lines()[0];
        }
        EXPECT_EQ(m_boxes->HasMessageBoxes(), c.undecidedMessage);
        if (c.undecidedMessage)
        {
            EXPECT_EQ(LastBoxTitle(), Text(PostGameStatsForm::kUndecidedTitle));
        }
        // Otherwise the box of the first case would make HasMessageBoxes true in the second.
        m_boxes->DeleteAllMessageBoxes();
    }
}

// The progresser reaches the form through the delegates it installed, until the form goes.
TEST_F(PostGameStatsFormTest, TheProgresserReachesTheFormThroughItsDelegates)
{
    Show();
    // This reference is used only while the form lives; after the reset the delegates are fetched
    // again.
    const PartyProgresser::PostGameDelegates& delegates =
        PartyProgresser::Instance().GetPostGameDelegates();
    ASSERT_TRUE(delegates.onDecided && delegates.onPartyUp && delegates.onAnnounce &&
                delegates.onContinue && delegates.onNotice && delegates.onJoinRequest);
    // The progression is stored before the delegates run because the form reports the stored
    // value: the "2" in "1,2" is this one, not the 7 or 5 passed below, and the "1" is Bo's row.
    PartyProgresser::Instance().SetUserProgression(kBo, 2);
    delegates.onDecided(kBo);
    delegates.onPartyUp(kBo, 7);
    delegates.onAnnounce(kBo, 5, true);  // no lobby chat: the status alone
    // "0,0" dates from Show. The three delegate calls add one player status between them but a
    // party-up status each.
    EXPECT_EQ(Calls("Receive_SetPlayerStatus"), (std::vector<std::string>{"0,0", "1,0"}));
    EXPECT_EQ(Calls("Receive_SetPartyUpStatus"),
              (std::vector<std::string>{"0,0", "1,2", "1,2", "1,2"}));
    m_form.reset();
    EXPECT_FALSE(PartyProgresser::Instance().GetPostGameDelegates().onDecided);
}

// A join request asks; the answer of that box, accepted, makes the asker one who stays; the
// question and the asker are then forgotten. An answer of another box changes nothing.
TEST_F(PostGameStatsFormTest, AJoinRequestIsAskedOnce)
{
    PostGameStatsForm& form = Show();
    // 1 accepts the request, and 2 stands for an answer that does not.
    for (const int32_t answer : {1, 2})
    {
        SCOPED_TRACE(answer);
        // The accepting pass leaves Bo at 1, which would spoil the expectation of 0 in the second
        // pass.
        PartyProgresser::Instance().SetUserProgression(kBo, 0);
        form.OnPartyJoinRequest(kBo, {3, 4, 8});
        // Box ids start at 0 and -1 means that no question is open, so going on without a box
        // would make the replies below meaningless.
        ASSERT_GE(form.GetQuestionBox(), 0);
        EXPECT_EQ(form.GetAskingUser(), kBo);
        EXPECT_EQ(LastBoxTitle(), Text(PostGameStatsForm::kJoinTitle));
        // The foreign id comes with the accepting answer, so only the check of the box id can keep
        // the request open.
        form.OnJoinQuestionReply(form.GetQuestionBox() + 100, 1);
        EXPECT_EQ(form.GetAskingUser(), kBo);
        form.OnJoinQuestionReply(form.GetQuestionBox(), answer);
        EXPECT_EQ(form.GetQuestionBox(), -1);
        EXPECT_EQ(form.GetAskingUser(), 0u);
        EXPECT_EQ(PartyProgresser::Instance().GetUserProgression(kBo), answer == 1 ? 1u : 0u);
        // The reply went straight to the form and not through the box, so the box is removed here
        // before the next request.
        m_boxes->DeleteAllMessageBoxes();
    }
}

// The screen's description answers every call of the form and raises its events.
TEST(PostGameStatsMovie, TheDescriptionKeepsTheFormsContract)
{
    // No form or movie manager is needed: the check compares the loaded description with the lists
    // the form publishes.
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(ScreenPath(), movie, error)) << error;
    UIContract contract;
    contract.widgetPaths = {"/stats_mc/row_7/name_txt",
                            "/local_name_txt",
                            "/button_next",
                            "/button_save_replay",
                            "/button_back",
                            "/button_party_up",
                            "/player_0"};
    // Calls and events are taken from the form's own tables, so a name added there is checked here
    // without a change to this test.
    contract.calls.assign(std::begin(PostGameStatsForm::kMovieCalls),
                          std::end(PostGameStatsForm::kMovieCalls));
    contract.events.assign(std::begin(PostGameStatsForm::kMovieEvents),
                           std::end(PostGameStatsForm::kMovieEvents));
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // broken entries.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
