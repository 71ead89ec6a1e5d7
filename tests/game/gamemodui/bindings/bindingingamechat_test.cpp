// The match chat's binding: which input Enter opens by game type and role, what a sent line
// becomes (trimmed, refused by the flood guard, blank), how received lines are written (kinds,
// plain text, cut), and the fade twelve seconds after the last line.
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/input.h"
#include "engine/platform/time.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/hudbindingtestkit.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/ingamechatpanelmp.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/tracecapture.h"

namespace
{
using Member = InGameChatSession::Member;

// Each row is an id, a tab and a pattern, and the line break ends the row without becoming part of
// the text. A system line goes through 556002, so the flood notice of 556005 comes out as "* Too
// fast.".
constexpr const char* kStrings =
    "556000\t%1NAME%:\n"
    "556002\t* %1TEXT%\n"
    "556005\tToo fast.\n"
    "556007\t%1NAME% (team):\n"
    "9134164\t%1NAME% (observers):\n";

// One recorded call of the session's Send, kept after trimming and the flood guard, so it holds
// what really leaves the binding.
struct Sent
{
    bool teamOnly;
    std::u16string text;
};

// Stands in for the match. Its fields are public so that a test can change the game type, the
// members or the held keys while the binding already owns the session.
class FakeSession : public InGameChatSession
{
public:
    uint32_t gameType = 16;
    bool coop = false;
    std::vector<Member> members;
    bool pushToTalk = false;
    uint32_t hidden = 0;  // a sender whose lines are hidden; 0 none
    // Points at the fixture's list, because the session itself is handed over to the binding. It
    // must be set before the first Send, which uses it without a check.
    std::vector<Sent>* sent = nullptr;

    uint32_t GetGameType() const override { return gameType; }
    bool IsNetworkCampaign() const override { return coop; }
    std::vector<Member> GetMembers() const override { return members; }
    bool IsPushToTalkHeld() const override { return pushToTalk; }
    bool IsHiddenSender(uint32_t senderId, bool /*localPlays*/) const override
    {
        // Zero has to be excluded: the observer and system lines in these tests carry sender 0 and
        // would otherwise be hidden by default.
        return hidden != 0 && senderId == hidden;
    }
    void Send(bool teamOnly, const std::u16string& text) override
    {
        sent->push_back({teamOnly, text});
    }
};

// Three players of team 0 (the local one first) and two of team 1.
std::vector<Member> ThreeAgainstThree()
{
    // Each team has three entries. The first value is the team and the last flag marks the local
    // player, so the local one has two teammates to write to.
    return {{0, false, false, true},  {0, false, false, false}, {0, false, false, false},
            {1, false, false, false}, {1, false, false, false}, {1, false, false, false}};
}

// Feeds one key event through the platform input, so that a held Shift is known by the time Enter
// arrives. The queue is then emptied, which keeps the event from reaching a later poll. Enter does
// not come this way; see the fixture's Enter.
void Key(Plat::InputEventType type, Plat::InputKey key)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    Plat::Input::PushEvent(event);
    Plat::Input::Poll();
    Plat::InputEvent drained;
    while (Plat::Input::PopEvent(drained))
    {
    }
}

class InGameChatTest : public ::testing::Test
{
protected:
    // The order matters: the clock and the movie manager must stand before the binding is made,
    // and the session is set before the host receives the binding, so that its first update
    // already sees the fake match.
    void SetUp() override
    {
        ASSERT_TRUE(hudbindingtest::LoadStringTable(kStrings, "chat_test"));
        m_clock.SetCalendarSeconds(s_calendar);
        s_calendar += 1000;  // the process-wide flood guard forgets each test's lines
        Plat::Time::SetClock(&m_clock);
        SFMovieManager::Create();
        // The view comes from a recording definition, which is what makes the static_cast in
        // Recording() valid.
        m_view = GFxPtr<GFxMovieView>{m_definition->CreateInstance(true)};
        m_panel = new InGameChatPanelMP(m_view.Get(), false);
        SFMovieManager::Instance()->AddMovie(m_panel, InGameChatPanelMP::kLayer);
        // Adding a movie is a request; running the queue here puts the panel in place before the
        // first frame looks for it.
        SFMovieManager::Instance()->ProcessRequestQueue();
        m_host = std::make_unique<BindingHost>(nullptr, nullptr);
        m_binding = new BindingInGameChatPanelMP(m_host.get());
        auto session = std::make_unique<FakeSession>();
        // The plain pointer is taken before the move and stays usable for as long as the binding
        // keeps the session.
        m_session = session.get();
        m_session->sent = &m_sent;
        m_session->members = ThreeAgainstThree();
        m_binding->SetSession(std::move(session));
        m_host->AddBinding(m_binding);
    }
    // Undoes the process-wide state: Shift is released, the host and its binding go while the
    // movies still exist, and the clock is taken back because m_clock dies with the fixture.
    void TearDown() override
    {
        Key(Plat::InputEvent_KeyRelease, Plat::Key_Shift);
        m_host.reset();
        SFMovieManager::Destroy();
        ClearPanelMovieID(InGameChatPanelMP::kPanelSlot);
        Plat::Time::SetClock(nullptr);
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    void Frame() { m_host->Update(BindingUpdateContext(nullptr, nullptr, nullptr, nullptr)); }
    // Hands Enter straight to the host and returns whether a binding took it. Shift is not part of
    // this event, so a test sets it beforehand with Key.
    bool Enter()
    {
        Plat::InputEvent event;
        event.type = Plat::InputEvent_KeyPress;
        event.device = Plat::InputDevice_Keyboard;
        event.key = Plat::Key_Enter;
        return m_host->OnInput(&event);
    }
    // Opens the team input, types `text` and submits it.
    void SendTeamLine(const std::u16string& text)
    {
        // A failed assertion here leaves this helper and not the calling test, so callers still
        // check the sent lines themselves.
        ASSERT_TRUE(Enter());
        // The binding asks the movie for the typed text when the line is submitted, so the answer
        // has to be in place before that call.
        Recording().SetAnswer("Receive_GetToTeamInputText", GFxStoredValue::StringW(text));
        OnlineChatHandler::SendChatMessageInternal(*m_binding);
    }
    // Collects the arguments of each recorded call of one movie function, oldest first. The
    // journal keeps growing during a test, so a test that counts per case clears it first.
    std::vector<std::vector<GFxStoredValue>> Calls(const std::string& function)
    {
        std::vector<std::vector<GFxStoredValue>> calls;
        Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke && entry.name == function)
                {
                    calls.push_back(entry.args);
                }
            });
        return calls;
    }
    // The messages written into the chat list: name, text, kind.
    struct Shown
    {
        std::u16string name;
        std::u16string text;
        int kind;
    };
    std::vector<Shown> Messages()
    {
        std::vector<Shown> shown;
        for (const auto& args : Calls("Receive_AddMessage"))
        {
            shown.push_back({args.at(0).GetStringW(), args.at(1).GetStringW(),
                             static_cast<int>(args.at(2).GetNumber())});
        }
        return shown;
    }
    // Frame labels sent to the chat's clip: label and whether it plays.
    std::vector<std::pair<std::string, bool>> ChatFrames()
    {
        // Limited to the chat's own clip, since other clips may be sent frames through the same
        // function.
        std::vector<std::pair<std::string, bool>> frames;
        for (const auto& args : hudbindingtest::RecordedCalls(*m_view, "Receive_SetFrame",
                                                              InGameChatPanelMP::kChatPath))
        {
            frames.emplace_back(args.at(0).GetString(), args.at(1).GetBool());
        }
        return frames;
    }

    // Shared by the tests of this fixture and moved on by 1000 seconds each time, far more than
    // the guard's 30 second window, so lines sent by one test never count in the next.
    static inline int64_t s_calendar = 1'900'000'000;
    Plat::VirtualClock m_clock;
    // Declared before the view, so the view is destroyed first and its definition outlives it.
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("chat.uid", 600, 400)};
    GFxPtr<GFxMovieView> m_view;
    InGameChatPanelMP* m_panel = nullptr;
    std::unique_ptr<BindingHost> m_host;
    BindingInGameChatPanelMP* m_binding = nullptr;
    FakeSession* m_session = nullptr;
    std::vector<Sent> m_sent;
};

// Runs all cases on one binding, so each case has to set every input again and close what it
// opened.
TEST_F(InGameChatTest, EnterOpensTheInputOfTheGameTypeAndRole)
{
    enum Opens
    {
        kNone,
        kTeam,
        kObservers,
        kAll
    };
    struct Case
    {
        const char* what;
        uint32_t gameType;
        bool coop;
        std::vector<Member> members;
        bool shift;
        bool pushToTalk;
        Opens opens;
    };
    // The local player has no teammate here. A team line would reach nobody, which is why both
    // free-for-all rows expect the input to all.
    const std::vector<Member> solo = {{0, false, false, true}, {1, false, false, false}};
    // Team 2 with the second flag set is an observer; the third flag, set in the list below, makes
    // a referee. Shift changes nothing for the observer, while the referee gets the input to all.
    const std::vector<Member> watching = {
        {0, false, false, false}, {1, false, false, false}, {2, true, false, true}, {2, true}};
    const std::vector<Member> referee = {{0, false, false, false}, {2, true, true, true}};
    const Case cases[] = {
        {"3v3 skirmish", 16, false, ThreeAgainstThree(), false, false, kTeam},
        {"3v3 skirmish with Shift", 16, false, ThreeAgainstThree(), true, false, kAll},
        {"solo free-for-all", 256, false, solo, false, false, kAll},
        {"team free-for-all alone in the team", 1024, false, solo, false, false, kAll},
        {"observer", 16, false, watching, false, false, kObservers},
        {"observer with Shift", 16, false, watching, true, false, kObservers},
        {"referee with Shift", 16, false, referee, true, false, kAll},
        {"co-op campaign", 8, true, {}, false, false, kTeam},
        {"co-op campaign with Shift", 8, true, {}, true, false, kTeam},
        {"survival", 64, false, ThreeAgainstThree(), false, false, kTeam},
        {"push-to-talk held", 16, false, ThreeAgainstThree(), false, true, kNone},
        {"single-player skirmish", 4, false, ThreeAgainstThree(), false, false, kNone},
        {"campaign without network", 2, false, ThreeAgainstThree(), false, false, kNone},
        {"playback", 2048, false, ThreeAgainstThree(), false, false, kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_session->gameType = c.gameType;
        m_session->coop = c.coop;
        m_session->members = c.members;
        m_session->pushToTalk = c.pushToTalk;
        // The binding takes up a changed game type during an update, so without this frame Enter
        // would still be judged by the previous case.
        Frame();
        Key(c.shift ? Plat::InputEvent_KeyPress : Plat::InputEvent_KeyRelease, Plat::Key_Shift);
        // In the kNone cases Enter must be reported as not taken, so that the key stays free for
        // other handlers.
        EXPECT_EQ(Enter(), c.opens != kNone);
        EXPECT_EQ(m_binding->IsInputOpen(), c.opens != kNone);
        if (c.opens != kNone)
        {
            // The observers' input counts as not to all, just like the team's; the three widgets
            // below tell these two apart.
            EXPECT_EQ(m_binding->IsToAll(), c.opens == kAll);
            EXPECT_EQ(m_panel->FindWidget(InGameChatPanelMP::kToAllPath)->IsVisible(),
                      c.opens == kAll);
            EXPECT_EQ(m_panel->FindWidget(InGameChatPanelMP::kToTeamPath)->IsVisible(),
                      c.opens == kTeam);
            EXPECT_EQ(m_panel->FindWidget(InGameChatPanelMP::kToObserversPath)->IsVisible(),
                      c.opens == kObservers);
            // A second Enter with an input open is the in-game UI's: the binding lets it go.
            EXPECT_FALSE(Enter());
        }
        // Also called where nothing was opened, which does no harm. An input left open would make
        // the next case's Enter return false.
        m_binding->CloseInput();
        Key(Plat::InputEvent_KeyRelease, Plat::Key_Shift);
    }
}

TEST_F(InGameChatTest, ALineIsTrimmedAndSentToItsAddressees)
{
    Frame();
    // Blanks go from both ends and stay inside: two leading spaces, a trailing space and a tab
    // disappear, the spaces between the words remain.
    SendTeamLine(u"  hold the ford \t");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_TRUE(m_sent[0].teamOnly);
    EXPECT_EQ(m_sent[0].text, u"hold the ford");
    EXPECT_FALSE(m_binding->IsInputOpen());
    EXPECT_FALSE(m_panel->FindWidget(InGameChatPanelMP::kToTeamPath)->IsVisible());

    Key(Plat::InputEvent_KeyPress, Plat::Key_Shift);
    ASSERT_TRUE(Enter());
    // With Shift the other input is open, so the text is read through a different movie function
    // and the line goes out with teamOnly false.
    Recording().SetAnswer("Receive_GetToAllInputText", GFxStoredValue::StringW(u"gl hf"));
    OnlineChatHandler::SendChatMessageInternal(*m_binding);
    ASSERT_EQ(m_sent.size(), 2u);
    EXPECT_FALSE(m_sent[1].teamOnly);
    EXPECT_EQ(m_sent[1].text, u"gl hf");

    // Blank text closes the input and sends nothing.
    Key(Plat::InputEvent_KeyRelease, Plat::Key_Shift);
    // The last entry ends in an ideographic space, U+3000, so trimming has to know more than the
    // ASCII blanks.
    for (const char16_t* blank : {u"", u"   ", u"\t \u3000"})
    {
        SendTeamLine(blank);
        EXPECT_FALSE(m_binding->IsInputOpen());
    }
    EXPECT_EQ(m_sent.size(), 2u);
    // Nothing has been written into the list, not even for the two lines sent above: the binding
    // does not echo its own lines when it sends them.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(InGameChatTest, TheFloodGuardRefusesTheTwentyFirstLineAndLongAverages)
{
    struct Case
    {
        const char* what;
        std::vector<size_t> accepted;  // lengths sent first, each accepted
        size_t refused;                // then this one is refused
    };
    // The refused line counts in the average. After 200 characters a line of 320 gives (200 + 320)
    // / 2 = 260, above 255; a first line of 256 is its own average and fails as well. Twenty lines
    // of 3 characters pass, so the first row meets the count limit alone.
    const Case cases[] = {
        {"the 21st line within 30 seconds", std::vector<size_t>(20, 3), 3},
        {"an average above 255 characters", {200}, 320},
        {"one line above 255 characters", {}, 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Jumps 1000 seconds ahead of the previous case, which empties the guard's window before
        // new lines are counted.
        m_clock.SetCalendarSeconds(s_calendar);
        s_calendar += 1000;
        m_sent.clear();
        Recording().Journal().Clear();
        Frame();
        for (const size_t length : c.accepted)
        {
            SendTeamLine(std::u16string(length, u'a'));
        }
        EXPECT_EQ(m_sent.size(), c.accepted.size());
        // Starts after the accepted lines, so the single trace counted below belongs to the
        // refusal.
        testsupport::TraceCapture trace("Spam prevention kicked in");
        SendTeamLine(std::u16string(c.refused, u'b'));
        EXPECT_EQ(m_sent.size(), c.accepted.size());
        EXPECT_EQ(trace.Count(), 1u);
        // A refused line closes the input just as a sent one does.
        EXPECT_FALSE(m_binding->IsInputOpen());
        const auto shown = Messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, u"");
        EXPECT_EQ(shown[0].text, u"* Too fast.");
        EXPECT_EQ(shown[0].kind, BindingInGameChatPanelMP::kKindSystem);
    }
    // 30 seconds on the window is empty again.
    m_clock.SetCalendarSeconds(s_calendar - 1000 + 40);
    SendTeamLine(u"again");
    EXPECT_EQ(m_sent.size(), 1u);
}

TEST_F(InGameChatTest, ReceivedLinesShowAsPlainTextOfTheirKind)
{
    Frame();
    struct Case
    {
        const char* what;
        InGameChatMessage message;
        bool shown;
        std::u16string name;
        std::u16string text;
        int kind;
    };
    // Holds a placeholder as well as tags, and serves as both name and text: a received %1NAME%
    // must not be filled in when the line's pattern is.
    const std::u16string markup = u"<font color='#FF0000'>red</font> %1NAME% <br>";
    // Longer than the limit of 256. The name is cut before the pattern adds its colon, so the
    // shown name has 257 characters.
    const std::u16string longText(300, u'x');
    // The number after the name is the sender's channel (0 player, 1 observer, 2 system) and the
    // next one is 1 for a line to the own side. Together they choose the pattern and the kind: 0
    // and 1 give "Ana (team):" with kind 3, 1 and 1 give "Obs (observers):" with kind 5.
    const Case cases[] = {
        {"a player's line to all", {true, 7, u"Ana", 0, 0, u"gg"}, true, u"Ana:", u"gg", 0},
        {"a team line", {true, 7, u"Ana", 0, 1, u"hold"}, true, u"Ana (team):", u"hold", 3},
        {"an observer's line", {true, 0, u"Obs", 1, 0, u"nice"}, true, u"Obs:", u"nice", 6},
        {"an observers-only line",
         {true, 0, u"Obs", 1, 1, u"hm"},
         true,
         u"Obs (observers):",
         u"hm",
         5},
        {"system text", {false, 0, u"", 2, 0, u"left"}, true, u"", u"* left", 4},
        {"markup stays text", {true, 7, markup, 0, 0, markup}, true, markup + u":", markup, 0},
        {"a long line is cut",
         {true, 7, longText, 0, 0, longText},
         true,
         longText.substr(0, 256) + u":",
         longText.substr(0, 256),
         0},
        {"an unknown channel", {true, 7, u"Ana", 9, 0, u"x"}, false, u"", u"", 0},
        {"a hidden sender", {true, 13, u"Muted", 0, 0, u"x"}, false, u"", u"", 0},
    };
    m_session->hidden = 13;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recording().Journal().Clear();
        m_binding->OnChatMessage(c.message);
        const auto shown = Messages();
        // Asserted rather than expected, because the checks below index the first message.
        ASSERT_EQ(shown.size(), c.shown ? 1u : 0u);
        if (c.shown)
        {
            EXPECT_EQ(shown[0].name, c.name);
            EXPECT_EQ(shown[0].text, c.text);
            EXPECT_EQ(shown[0].kind, c.kind);
        }
    }
    // A cut never splits a surrogate pair.
    std::u16string pairs(255, u'y');
    pairs += u"\U0001F600";
    EXPECT_EQ(BindingInGameChatPanelMP::Cut(pairs), std::u16string(255, u'y'));
}

TEST_F(InGameChatTest, TheChatFadesTwelveSecondsAfterTheLastLine)
{
    Frame();
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kHidden);
    // The same label is used twice: false puts the clip on the frame and holds it, true plays on
    // from there, which is the fade.
    const std::pair<std::string, bool> shown{"visible", false};
    const std::pair<std::string, bool> fading{"visible", true};
    m_binding->OnChatMessage({true, 7, u"Ana", 0, 0, u"gg"});
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kShown);
    EXPECT_EQ(ChatFrames().back(), shown);
    // The clock advances in microseconds. At exactly 12 seconds the chat still stands; the fade
    // begins in a frame after that, here at 13.
    m_clock.Advance(12'000'000);
    Frame();
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kShown);
    m_clock.Advance(1'000'000);
    Frame();
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kFading);
    EXPECT_EQ(ChatFrames().back(), fading);
    Frame();
    const auto frames = ChatFrames();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), fading), 1);  // played once

    // A new line shows it again at once; the movie's end of the fade hides a fading chat only.
    m_binding->OnChatMessage({true, 7, u"Ana", 0, 0, u"again"});
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kShown);
    // This end belongs to the fade that the new line has interrupted. Acting on it would hide a
    // chat that has just been shown again.
    Recording().RaiseFSCommand("OnFadingOutDone", "");
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kShown);
    // Counted from the second line, whose arrival restarted the twelve seconds.
    m_clock.Advance(13'000'000);
    Frame();
    Recording().RaiseFSCommand("OnFadingOutDone", "");
    EXPECT_EQ(m_binding->GetFadeState(), BindingInGameChatPanelMP::kHidden);
}

TEST_F(InGameChatTest, TheHostClosesAnOpenChatAndItsUnbindClosesIt)
{
    Frame();
    EXPECT_FALSE(m_host->IsChatInputOpen());
    // Returns whether there was an open input to close: false here, true further down once the
    // host knows the chat.
    EXPECT_FALSE(m_host->CloseChatInput());
    ASSERT_TRUE(Enter());
    EXPECT_FALSE(m_host->IsChatInputOpen());  // not a host field here: the factory makes it one
    m_host->SetFieldBinding(BindingHostField::InGameChat, m_binding);
    EXPECT_TRUE(m_host->IsChatInputOpen());
    m_panel->SetVisible(false);
    EXPECT_FALSE(m_host->IsChatInputOpen());  // a hidden chat takes no keys
    m_panel->SetVisible(true);
    EXPECT_TRUE(m_host->CloseChatInput());
    EXPECT_FALSE(m_binding->IsInputOpen());

    // The open input holds the keyboard in the input stack's text-entry list.
    InputHandlerStack::Create();
    ASSERT_TRUE(Enter());
    EXPECT_TRUE(InputHandlerStack::Instance()->HasTextFocus());
    m_binding->CloseInput();
    EXPECT_FALSE(InputHandlerStack::Instance()->HasTextFocus());
    InputHandlerStack::Destroy();

    ASSERT_TRUE(Enter());
    m_session->gameType = 4;  // inactive from now: unbound, the input closes
    // The update notices the inactive game type and unbinds, and that has to close the input, or
    // it would stay open with no binding serving it.
    Frame();
    EXPECT_FALSE(m_binding->IsInputOpen());
    EXPECT_FALSE(m_binding->IsBound());
}
}  // namespace
