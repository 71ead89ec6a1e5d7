// The lobby chat form on a recording movie: what it sends and what reaches the movie.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chattestsupport.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatpanel.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/party/partyevents.h"

namespace
{
// The form at "_root.chat" in mode `mode`, its movie visible, over the fake network; the
// calendar moves far ahead for every fixture so the flood guard's earlier lines have aged.
class ChatPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int64_t calendar = 2'000'000'000;
        calendar += 1000;
        m_clock.SetCalendarSeconds(calendar);
        Plat::Time::SetClock(&m_clock);
    }
    void TearDown() override { Plat::Time::SetClock(nullptr); }

    void Open(int32_t mode)
    {
        m_form = std::make_unique<ChatPanel>(&m_movie.movie);
        m_form->SetNames("_root.chat", "forms/chat_panel.swf", ChatPanel::kFormId);
        BaseForm::ChildRequest request;
        request.initData = std::make_shared<ChatPanel::InitData>(mode);
        m_form->Initialize(request);
    }
    // The header and body of every "Receive_AddMessage" so far.
    std::vector<std::u16string> Lines() const
    {
        std::vector<std::u16string> lines;
        m_movie.Recording().Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == "_root.chat.Receive_AddMessage" && entry.args.size() == 3)
                {
                    lines.push_back(entry.args[0].GetStringW() + u"|" + entry.args[1].GetStringW());
                }
            });
        return lines;
    }
    void Type(const std::u16string& text)
    {
        m_movie.Recording().SetAnswer("_root.chat.Receive_GetInputText",
                                      GFxStoredValue::StringW(text));
        m_movie.Recording().RaiseFSCommand("_root.chat.OnClickSendText", "");
    }

    Plat::VirtualClock m_clock;
    chattest::ChatTexts m_texts;
    chattest::FakeNetwork m_network;
    formtest::RecordedMovie m_movie;
    std::unique_ptr<ChatPanel> m_form;
};

TEST_F(ChatPanelTest, ModesSetThePanelUp)
{
    struct Case
    {
        int32_t mode;
        double panelType;
        bool create;
        bool partyMode;
    };
    const Case cases[] = {
        {0, 0, false, true}, {1, 3, true, false}, {2, 0, false, false}, {3, 1, true, false}};
    for (const Case& c : cases)
    {
        Open(c.mode);
        const auto* args = m_movie.Recording().LastInvokeArgs("_root.chat.Receive_CreatePanel");
        ASSERT_NE(args, nullptr);
        EXPECT_EQ((*args)[0].GetNumber(), c.panelType) << c.mode;
        EXPECT_EQ((*args)[1].GetBool(), c.create) << c.mode;
        EXPECT_EQ(m_form->IsPartyMode(), c.partyMode) << c.mode;
    }
    const size_t created = m_movie.Recording().InvokeCount("_root.chat.Receive_CreatePanel");
    Open(7);
    EXPECT_EQ(m_movie.Recording().InvokeCount("_root.chat.Receive_CreatePanel"), created);
}

// Blank lines are not sent; a name or text with markup reaches the movie escaped.
TEST_F(ChatPanelTest, SendsTrimmedLinesAndEscapesWhatItShows)
{
    Open(2);
    Type(u"   ");
    EXPECT_TRUE(m_network.chat.matchLines.empty());
    EXPECT_TRUE(Lines().empty());
    Type(u"  a<b  ");
    ASSERT_EQ(m_network.chat.matchLines.size(), 1u);
    EXPECT_EQ(m_network.chat.matchLines[0].second, u"a<b");
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Ash&lt;1&gt;:|a&lt;b"});
    EXPECT_EQ(
        m_movie.Recording().LastInvokeArgs("_root.chat.Receive_SetInputText")->at(0).GetStringW(),
        u"");
}

TEST_F(ChatPanelTest, TheTwentyFirstLineWithinThirtySecondsIsRefused)
{
    Open(2);
    for (int i = 0; i < 20; ++i)
    {
        Type(u"line");
    }
    ASSERT_EQ(m_network.chat.matchLines.size(), 20u);
    Type(u"one too many");
    EXPECT_EQ(m_network.chat.matchLines.size(), 20u);
    EXPECT_EQ(Lines().back(), u"|* You are sending messages too quickly. Please wait a moment.");
    m_clock.Advance(31'000'000);
    Type(u"later");
    EXPECT_EQ(m_network.chat.matchLines.size(), 21u);
}

// The team target comes from "OnSelectSendTo"; text that is not a target keeps it.
TEST_F(ChatPanelTest, SendToTargetIsParsedAndBounded)
{
    Open(2);
    const struct
    {
        const char* args;
        int32_t target;
    } cases[] = {{"1", 1}, {"x", 1}, {"", 1}, {"0", 0}, {"5", 0}, {"1 ", 0}, {"-1", 0}};
    for (const auto& c : cases)
    {
        m_movie.Recording().RaiseFSCommand("_root.chat.OnSelectSendTo", c.args);
        EXPECT_EQ(m_form->GetSendTarget(), c.target) << c.args;
    }
    m_movie.Recording().RaiseFSCommand("_root.chat.OnSelectSendTo", "1");
    Type(u"team");
    ASSERT_EQ(m_network.chat.matchLines.size(), 1u);
    EXPECT_EQ(m_network.chat.matchLines[0].first, 1);
    EXPECT_EQ(Lines().back(), u"[Team] Ash&lt;1&gt;:|team");
}

// Mode 0 chats through the party: match chat is not shown, other members' party texts are.
TEST_F(ChatPanelTest, PartyModeIgnoresChatEventsAndShowsPartyTexts)
{
    Net::MatchChatMessage chat;
    chat.senderUserID = 9;
    chat.kind = 0;
    chat.text = u"from the match";
    for (const int32_t mode : {0, 2})
    {
        Open(mode);
        m_movie.Recording().Journal().Clear();
        Net::ListenerRegistry::Dispatch(Net::SessionChatMessageEvent(chat));
        Net::ListenerRegistry::Dispatch(
            Net::ReceivedPartyTextEvent(1, 9, u"Bo/b", u"from the party"));
        Net::ListenerRegistry::Dispatch(
            Net::ReceivedPartyTextEvent(1, chattest::kLocalUser, u"Ash", u"my own"));
        if (mode == 0)
        {
            EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Bo&#47;b:|from the party"});
        }
        else
        {
            EXPECT_EQ(Lines(), std::vector<std::u16string>{u":|from the match"});
        }
    }
}
}  // namespace
