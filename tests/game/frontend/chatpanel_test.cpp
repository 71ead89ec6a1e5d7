// The lobby chat form on a recording movie: what it sends and what reaches the movie.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chattestsupport.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "formtestsupport.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatpanel.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "matchmakingtestsupport.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/party/partyevents.h"

namespace
{
using Line = chattest::FakeChat::MemberLine;
constexpr uint64_t kParty = Net::PartyInterface::kPartyID;

// The match with its players in slots of any status.
class ChatMatch final : public mmtest::FakeMatch
{
public:
    void Add(uint64_t user, int32_t status, uint8_t team, bool privilege = false)
    {
        AddPlayer(user, u"P", team);
        info.slots.back().status = status;
        info.slots.back().slotFlag = privilege;
        players.back().slot = info.slots.back();
    }
};

// The voice service's mute state by user; 0 for the others.
class ChatVoice final : public mmtest::FakeVoice
{
public:
    int32_t GetMuteState(uint64_t user) const override
    {
        const auto found = states.find(user);
        return found != states.end() ? found->second : kNotMuted;
    }
    std::map<uint64_t, int32_t> states;
};

// The chat tests' chat and account with a party, a match and a voice service.
class LobbyNetwork final : public Net::NetworkManager
{
public:
    LobbyNetwork() { InstallForTests(this); }
    ~LobbyNetwork() override { InstallForTests(nullptr); }
    Net::ChatInterface* GetChatInterface() override { return &chat; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::PartyInterface* GetPartyInterface() override { return &party; }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    Net::VoiceInterface* GetVoiceInterface() override { return &voice; }

    chattest::FakeChat chat;
    chattest::FakeAccount account;
    mmtest::FakeParty party;
    ChatMatch match;
    ChatVoice voice;
};

// The form at "_root.chat" in mode `mode`, its movie visible, over the fake network; the
// calendar moves far ahead for every fixture so the flood guard's earlier lines have aged.
// The match holds the local user and a team mate (7) on team 1.
class ChatPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int64_t calendar = 2'000'000'000;
        calendar += 1000;
        m_clock.SetCalendarSeconds(calendar);
        Plat::Time::SetClock(&m_clock);
        m_network.match.Add(chattest::kLocalUser, Net::kSlotPlayer, 1);
        m_network.match.Add(7, Net::kSlotPlayer, 1);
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
    LobbyNetwork m_network;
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
    EXPECT_TRUE(m_network.chat.matchMemberLines.empty());
    EXPECT_TRUE(Lines().empty());
    Type(u"  a<b  ");
    EXPECT_EQ(m_network.chat.matchMemberLines, (std::vector<Line>{{7, 0, u"a<b"}}));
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
    ASSERT_EQ(m_network.chat.matchMemberLines.size(), 20u);
    Type(u"one too many");
    EXPECT_EQ(m_network.chat.matchMemberLines.size(), 20u);
    EXPECT_EQ(Lines().back(), u"|* You are sending messages too quickly. Please wait a moment.");
    m_clock.Advance(31'000'000);
    Type(u"later");
    EXPECT_EQ(m_network.chat.matchMemberLines.size(), 21u);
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
    EXPECT_EQ(m_network.chat.matchMemberLines, (std::vector<Line>{{7, 1, u"team"}}));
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

// Who receives a match line, and as which kind. The sender is the local user; 7 is on his
// team 1, 8 on team 2, 9 and 10 observe (10 on team 3), 0 is an empty slot.
TEST_F(ChatPanelTest, MatchLinesReachTheRightSlots)
{
    struct Slot
    {
        uint64_t user;
        int32_t status;
        uint8_t team;
        bool privilege;
    };
    struct Case
    {
        const char* name;
        Slot sender;
        int32_t target;
        bool restricted;
        uint64_t muted;  // mute state 1 for this user
        std::vector<Line> expected;
        bool mutedPrivileged = false;  // the muted user holds the slot privilege
    };
    const Slot others[] = {{0, Net::kSlotPlayer, 1, false},
                           {7, Net::kSlotPlayer, 1, false},
                           {8, Net::kSlotPlayer, 2, false},
                           {9, Net::kSlotObserver, 255, false},
                           {10, Net::kSlotObserver, 3, false}};
    const Slot player{chattest::kLocalUser, Net::kSlotPlayer, 1, false};
    const Slot loner{chattest::kLocalUser, Net::kSlotPlayer, 4, false};
    const Slot observer{chattest::kLocalUser, Net::kSlotObserver, 255, false};
    const Slot referee{chattest::kLocalUser, Net::kSlotObserver, 255, true};
    const Case cases[] = {
        {"everyone",
         player,
         0,
         false,
         0,
         {{7, 0, u"x"}, {8, 0, u"x"}, {9, 0, u"x"}, {10, 0, u"x"}}},
        {"team", player, 1, false, 0, {{7, 1, u"x"}, {9, 1, u"x"}, {10, 1, u"x"}}},
        {"team without mate", loner, 1, false, 0, {{9, 1, u"x"}, {10, 1, u"x"}}},
        {"observer's team line", observer, 1, false, 0, {{9, 1, u"x"}, {10, 2, u"x"}}},
        {"restricted observer", observer, 0, true, 0, {{9, 0, u"x"}, {10, 0, u"x"}}},
        {"restricted referee",
         referee,
         0,
         true,
         0,
         {{7, 0, u"x"}, {8, 0, u"x"}, {9, 0, u"x"}, {10, 0, u"x"}}},
        {"muted recipient", player, 0, false, 8, {{7, 0, u"x"}, {9, 0, u"x"}, {10, 0, u"x"}}},
        {"muted recipient, sender privileged",
         referee,
         0,
         false,
         8,
         {{7, 0, u"x"}, {8, 0, u"x"}, {9, 0, u"x"}, {10, 0, u"x"}}},
        {"muted recipient privileged",
         player,
         0,
         false,
         8,
         {{7, 0, u"x"}, {8, 0, u"x"}, {9, 0, u"x"}, {10, 0, u"x"}},
         true},
    };
    for (const Case& c : cases)
    {
        ChatMatch& match = m_network.match;
        match = ChatMatch();
        match.Add(c.sender.user, c.sender.status, c.sender.team, c.sender.privilege);
        for (const Slot& slot : others)
        {
            match.Add(slot.user, slot.status, slot.team,
                      slot.privilege || (c.mutedPrivileged && slot.user == c.muted));
        }
        m_network.voice.states = {{c.muted, Net::VoiceInterface::kSystemMute}};
        m_network.chat.matchMemberLines.clear();
        BaseChatPanel::SendMatchChat(c.target, u"x", 0, c.restricted);
        EXPECT_EQ(m_network.chat.matchMemberLines, c.expected) << c.name;
    }

    // No own slot, or no slot list: nothing is sent and nothing is said.
    m_network.chat.matchMemberLines.clear();
    m_network.match.inMatch = false;
    BaseChatPanel::SendMatchChat(0, u"x", 0, false);
    m_network.match.inMatch = true;
    m_network.match.players.erase(m_network.match.players.begin());
    BaseChatPanel::SendMatchChat(0, u"x", 0, false);
    EXPECT_TRUE(m_network.chat.matchMemberLines.empty());
}

// Party lines skip the sender, empty ids and muted members; the sender's own copy is shown
// even when nobody received it.
TEST_F(ChatPanelTest, PartyLinesSkipTheSenderAndMutedMembers)
{
    mmtest::FakeParty& party = m_network.party;
    party.AddMember(chattest::kLocalUser, u"Ash", -1, "", true);
    party.AddMember(7, u"Bo", -1, "");
    party.AddMember(0, u"", -1, "");
    party.AddMember(8, u"Cy", -1, "");
    m_network.voice.states = {{8, Net::VoiceInterface::kTeamMute}};
    Open(0);
    Type(u" hi ");
    EXPECT_EQ(m_network.chat.partyMemberLines, (std::vector<Line>{{kParty, 7, u"hi"}}));
    m_network.voice.states[7] = Net::VoiceInterface::kPlayerMute;
    Type(u"alone");
    EXPECT_EQ(m_network.chat.partyMemberLines.size(), 1u);
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"Ash&lt;1&gt;:|hi", u"Ash&lt;1&gt;:|alone"}));
    EXPECT_TRUE(m_network.chat.matchMemberLines.empty());

    // Outside any party nothing is sent.
    party.exists = false;
    Type(u"nobody");
    EXPECT_EQ(m_network.chat.partyMemberLines.size(), 1u);
}

TEST_F(ChatPanelTest, PartyMuteFollowsTheVoiceService)
{
    mmtest::FakeParty& party = m_network.party;
    party.AddMember(chattest::kLocalUser, u"Ash", -1, "", true);
    party.AddMember(7, u"Bo", -1, "");
    const struct
    {
        uint64_t member;
        int32_t state;
        bool muted;
    } cases[] = {{7, 0, false}, {7, 1, true},   {7, 2, true},   {7, 3, true},
                 {7, 4, false}, {7, -1, false}, {99, 1, false}, {chattest::kLocalUser, 1, false}};
    for (const auto& c : cases)
    {
        m_network.voice.states = {{c.member, c.state}};
        EXPECT_EQ(BaseChatPanel::IsPartyChatMuted(c.member), c.muted)
            << c.member << " state " << c.state;
    }
    // A muted member's party lines are not shown.
    Open(0);
    for (const int32_t state : {1, 0})
    {
        m_network.voice.states = {{7, state}};
        Net::ListenerRegistry::Dispatch(Net::ReceivedPartyTextEvent(kParty, 7, u"Bo", u"hey"));
    }
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"Bo:|hey"});

    // The local user outside the party mutes nobody.
    party.info.stations.erase(party.info.stations.begin());
    m_network.voice.states = {{7, 1}};
    EXPECT_FALSE(BaseChatPanel::IsPartyChatMuted(7));
}

// Headers and bodies of every kind, escaped.
TEST_F(ChatPanelTest, MessageKindsFormatHeaderAndBody)
{
    Open(2);
    m_movie.Recording().Journal().Clear();
    for (const int32_t kind : {0, 1, 2, 3, 4, 5, 9})
    {
        m_form->AddMessage(u"B&b", u"t<t", kind);
    }
    EXPECT_EQ(Lines(),
              (std::vector<std::u16string>{
                  u"B&amp;b:|t&lt;t", u"B&amp;b whispers:|t&lt;t", u"B&amp;b to observers:|t&lt;t",
                  u"[Team] B&amp;b:|t&lt;t", u"|* t&lt;t", u"|t&lt;t", u"|t&lt;t"}));
    const auto* kind = m_movie.Recording().LastInvokeArgs("_root.chat.Receive_AddMessage");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ((*kind)[2].GetNumber(), 9);
}

// In match mode a player joining or leaving shows a hidden panel again; other match events
// and a party panel leave it hidden. With the focus-on-show flag an active panel's input line
// takes the focus when it is set up.
TEST_F(ChatPanelTest, PlayerChangesShowTheMatchPanelAgain)
{
    const struct
    {
        int32_t mode;
        int32_t event;
        bool shown;
    } cases[] = {{2, Net::kMatchEventAddPlayer, true},
                 {3, Net::kMatchEventRemovePlayer, true},
                 {2, Net::kMatchEventHostMigration, false},
                 {2, Net::kMatchEventMatchInfoUpdated, false},
                 {0, Net::kMatchEventAddPlayer, false}};
    for (const auto& c : cases)
    {
        Open(c.mode);
        m_form->SetClipVisible(false);
        Net::ListenerRegistry::Dispatch(Net::MatchEvent(c.event, 1));
        EXPECT_EQ(m_form->IsClipVisible(), c.shown) << c.mode << " event " << c.event;
    }

    const struct
    {
        bool focus;
        bool movieVisible;
        size_t focused;
    } focusCases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const auto& c : focusCases)
    {
        m_movie.movie.SetVisibleQuiet(c.movieVisible);
        m_movie.Recording().Journal().Clear();
        m_form->SetFocusOnShow(c.focus);
        BaseForm::ChildRequest request;
        request.initData = std::make_shared<ChatPanel::InitData>(2);
        m_form->Initialize(request);
        EXPECT_EQ(m_movie.Recording().InvokeCount("_root.chat.Receive_SetFocus"), c.focused)
            << c.focus << c.movieVisible;
        if (c.focused > 0)
        {
            EXPECT_TRUE(m_movie.Recording().LastInvokeArgs("_root.chat.Receive_SetFocus")->empty());
        }
    }
}

// The description holds the panel's input line and buttons, answers its calls and raises its
// events.
TEST(ChatPanelMovie, ItsDescriptionKeepsThePanelsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/chat_panel.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {"/chat_mc/messages_mc", "/chat_mc/input_mc/input_txt",
                            "/chat_mc/send_btn", "/chat_mc/send_to_all_btn",
                            "/chat_mc/send_to_team_btn"};
    contract.calls.assign(std::begin(ChatPanel::kMovieCalls), std::end(ChatPanel::kMovieCalls));
    contract.events.assign(std::begin(ChatPanel::kMovieEvents), std::end(ChatPanel::kMovieEvents));
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
