// The chat lobby on a recording movie over a fake chat interface: channels joined and left,
// the channel limit, the saved channel list, the histories and the user list.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chattestsupport.h"
#include "engine/filesystem/filepath.h"
#include "engine/platform/clock.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/joinedchatlobby.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/network/core/listener.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using Panel = ChatChannelsPanel;

// A deployment's moderator group: "data:config/onlineconfig/chat.lua" with the given text,
// above every other source of "data:" while it lives.
class ModerationSetting
{
public:
    static constexpr uint64_t kGroup = 0x0170000000000009;

    explicit ModerationSetting(
        const std::string& text = "ChatModeration = { moderator_group = \"103582791429521417\" }")
    {
        m_folder.Write("config/onlineconfig/chat.lua", text);
        fs::FilePath::AddAlias("data", "chatmoderation", m_folder.Path(), 10000);
    }
    ~ModerationSetting() { fs::FilePath::RemoveAlias("data", "chatmoderation"); }

private:
    testsupport::TempFolder m_folder;
};

std::vector<uint8_t> Utf16Bytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    for (const char16_t c : text)
    {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

class ChatChannelsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int64_t calendar = 2'100'000'000;
        calendar += 1000;
        m_clock.SetCalendarSeconds(calendar);
        Plat::Time::SetClock(&m_clock);
        ASSERT_TRUE(m_texts.loaded);
        m_panel = std::make_unique<Panel>(m_view.Get());
    }
    void TearDown() override
    {
        m_panel.reset();
        Plat::Time::SetClock(nullptr);
    }

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*m_view); }
    // The chat interface answers a join at once, as the service does after its round trip.
    void AnswerJoin(uint64_t channelID, const std::u16string& name, int32_t result)
    {
        if (result == Net::kJoinResultJoined)
        {
            m_network.chat.SetJoined(channelID, name, true);
        }
        Net::ListenerRegistry::Dispatch(Net::JoinChannelEvent(channelID, channelID, 0, result));
    }
    std::u16string LastLine() const
    {
        const auto* args = Recording().LastInvokeArgs("Receive_AddMessage");
        return args != nullptr && args->size() == 6
                   ? (*args)[0].GetStringW() + u"|" + (*args)[1].GetStringW()
                   : u"";
    }

    Plat::VirtualClock m_clock;
    chattest::ChatTexts m_texts;
    chattest::FakeNetwork m_network;
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("chat_channels_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    std::unique_ptr<Panel> m_panel;
};

// Ten channels of the player's choice fill the limit: the eleventh is refused with the limit's
// message in the current channel; a built-in channel still joins.
TEST_F(ChatChannelsPanelTest, TheEleventhChannelIsRefusedWhileABuiltInStillJoins)
{
    for (uint64_t id = 1; id <= 10; ++id)
    {
        m_network.chat.SetJoined(100 + id, u"room" + std::u16string(1, char16_t(u'a' + id)), true);
    }
    m_network.chat.SetJoined(200, u"eleventh", false);
    m_network.chat.SetJoined(Panel::kPartyChannel, u"#Party", false);
    m_panel->SelectChannel(101);
    m_panel->OnJoinChannelFromList("200");
    EXPECT_TRUE(m_network.chat.joins.empty());
    EXPECT_EQ(LastLine(), u"|You are in too many channels.");
    const Panel::ChannelHistory* history = m_panel->FindHistory(101);
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->records.back().value1, Panel::System_TooManyChannels);

    m_panel->OnJoinChannelFromList("4294967298");  // the party channel
    EXPECT_EQ(m_network.chat.joins, std::vector<uint64_t>{Panel::kPartyChannel});
    EXPECT_EQ(m_panel->GetPendingRequests(), 1);
    AnswerJoin(Panel::kPartyChannel, u"#Party", Net::kJoinResultJoined);
    EXPECT_EQ(m_panel->GetCurrentChannel(), Panel::kPartyChannel);
    EXPECT_EQ(m_panel->GetPendingRequests(), 0);
    const auto* tab = Recording().LastInvokeArgs("Receive_AddChannelTab");
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE((*tab)[2].GetBool());  // a built-in channel cannot be closed
    EXPECT_EQ(LastLine(), u"|You joined #Party.");

    // A built-in channel is labelled with "#" and its own text, whatever the service calls it;
    // another channel with the service's name.
    AnswerJoin(Panel::kMatchChannel, u"match-7", Net::kJoinResultJoined);
    EXPECT_EQ(Recording().LastInvokeArgs("Receive_AddChannelTab")->at(1).GetStringW(), u"#Match");
    EXPECT_EQ(LastLine(), u"|You joined #Match.");
    AnswerJoin(200, u"eleventh", Net::kJoinResultJoined);
    EXPECT_EQ(LastLine(), u"|You joined eleventh.");
}

// Ids from the movie are whole decimal numbers; anything else, or an id not listed, joins
// nothing.
TEST_F(ChatChannelsPanelTest, JoinArgumentsAreParsedAndBounded)
{
    m_network.chat.SetJoined(7, u"General", false);
    for (const char* args : {"", "x7", "7 ", "-7", "99999999999999999999999", "8"})
    {
        m_panel->OnJoinChannelFromList(args);
    }
    EXPECT_TRUE(m_network.chat.joins.empty());
    m_panel->OnJoinChannelFromList("7");
    EXPECT_EQ(m_network.chat.joins, std::vector<uint64_t>{7});
}

TEST_F(ChatChannelsPanelTest, TheThreeHundredAndFirstLineDropsTheFirst)
{
    for (int i = 1; i <= 301; ++i)
    {
        Net::ChatReceivedMessage line;
        line.senderID = 9;
        line.senderName = u"Bo";
        line.text = i == 1 ? u"first" : i == 2 ? u"second" : u"more";
        line.channelID = 7;
        line.flag = Panel::kChannelLine;
        Net::ListenerRegistry::Dispatch(Net::ChatReceivedEvent(line));
    }
    const Panel::ChannelHistory* history = m_panel->FindHistory(7);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->records.size(), Panel::kMaxHistory);
    EXPECT_EQ(history->records.front().text, u"second");
    // Selecting the channel replays its history, escaped.
    Recording().Journal().Clear();
    m_network.chat.SetJoined(7, u"General", true);
    m_panel->SelectChannel(7);
    EXPECT_EQ(Recording().InvokeCount("Receive_AddMessage"), Panel::kMaxHistory);
}

// A party joins #Party; a match in the party joins #Match and #Team; leaving the party leaves
// #Party and #Team; #Banned is always joined.
TEST_F(ChatChannelsPanelTest, BuiltInChannelsFollowPartyAndMatch)
{
    struct Case
    {
        bool inMatch;
        bool inParty;
        std::vector<uint64_t> joins;
        std::vector<uint64_t> leaves;
    };
    const Case cases[] = {
        {false, true, {Panel::kPartyChannel, Panel::kBannedChannel}, {}},
        {true, true, {Panel::kTeamChannel, Panel::kMatchChannel}, {}},
        {true, false, {}, {Panel::kPartyChannel, Panel::kTeamChannel}},
    };
    for (const Case& c : cases)
    {
        m_network.chat.joins.clear();
        m_network.chat.leaves.clear();
        m_panel->EnforceBuiltInChannels(m_network.chat.channels, c.inMatch, c.inParty);
        EXPECT_EQ(m_network.chat.joins, c.joins);
        EXPECT_EQ(m_network.chat.leaves, c.leaves);
        for (const uint64_t id : c.joins)
        {
            m_network.chat.SetJoined(id, u"#builtin", true);
        }
        for (const uint64_t id : c.leaves)
        {
            m_network.chat.SetJoined(id, u"#builtin", false);
        }
    }
    // While requests are pending the frame asks nothing more; answered, it asks again.
    m_network.chat.joins.clear();
    m_network.chat.SetJoined(Panel::kBannedChannel, u"#Banned", false);
    m_panel->OnUpdate(0.0f);
    EXPECT_TRUE(m_network.chat.joins.empty());
    while (m_panel->GetPendingRequests() > 0)
    {
        Net::ListenerRegistry::Dispatch(Net::LeaveChannelEvent(false, Panel::kNoChannel));
    }
    m_panel->OnUpdate(0.0f);
    m_panel->OnUpdate(0.0f);
    EXPECT_EQ(m_network.chat.joins, std::vector<uint64_t>{Panel::kBannedChannel});
}

// The saved list is read once the channel list is there: a name of two listed channels joins
// both, a name of none joins by name; a damaged file joins nothing and traces.
TEST_F(ChatChannelsPanelTest, SavedChannelsAreRestoredOnceAndADamagedFileJoinsNothing)
{
    m_network.chat.channels = {{11, 1, u"General", false, 3},
                               {12, 1, u"General", false, 5},
                               {13, 1, u"Trade", false, 1},
                               {Panel::kBannedChannel, 4, u"#Banned", true, 0}};
    m_network.account.files[JoinedChatLobby::kFileName] = Utf16Bytes(u"General/Elsewhere");
    m_panel->OnUpdate(0.0f);
    EXPECT_EQ(m_network.chat.joins, (std::vector<uint64_t>{11, 12}));
    EXPECT_EQ(m_network.chat.joinedByName, std::vector<std::u16string>{u"Elsewhere"});
    EXPECT_TRUE(m_panel->AreChannelsRestored());

    // A change of the ban state joins the saved channels again, those not joined yet.
    m_network.chat.SetJoined(11, u"General", true);
    m_network.chat.joins.clear();
    m_network.chat.joinedByName.clear();
    Net::ListenerRegistry::Dispatch(Net::BanStateChangedEvent(false));
    EXPECT_EQ(m_network.chat.joins, (std::vector<uint64_t>{12}));
    EXPECT_EQ(m_network.chat.joinedByName, std::vector<std::u16string>{u"Elsewhere"});

    struct Case
    {
        std::vector<uint8_t> bytes;
        bool failRead;
        const char* trace;
    };
    const Case cases[] = {
        {Utf16Bytes(u"General//Trade"), false, "is damaged"},
        {Utf16Bytes(u"a/b/c/d/e/f/g/h/i/j/k"), false, "is damaged"},
        {std::vector<uint8_t>(4000, 0x41), false, "is damaged"},
        {Utf16Bytes(u"General"), true, "failed to get user title data in [Joined_Chat_Lobby.sav]"},
    };
    for (const Case& c : cases)
    {
        testsupport::TraceCapture traces;
        auto panel = std::make_unique<Panel>(m_view.Get());
        m_network.chat.joins.clear();
        m_network.chat.joinedByName.clear();
        m_network.account.files[JoinedChatLobby::kFileName] = c.bytes;
        m_network.account.failReads = c.failRead;
        panel->OnUpdate(0.0f);
        EXPECT_TRUE(m_network.chat.joinedByName.empty());
        for (const uint64_t id : m_network.chat.joins)
        {
            EXPECT_TRUE(Panel::IsSpecialChatChannel(id));
        }
        EXPECT_TRUE(panel->AreChannelsRestored());
        EXPECT_EQ(traces.Count(c.trace), 1u) << c.trace;
        m_network.account.failReads = false;
        m_network.account.files.erase(JoinedChatLobby::kFileName);
        panel.reset();
    }
}

// The joined channels of the player's choice are saved when the lobby goes; an empty file
// leaves the restoring pending.
TEST_F(ChatChannelsPanelTest, JoinedChannelsAreSavedForTheNextRun)
{
    m_network.chat.channels = {{11, 1, u"General", true, 3},
                               {Panel::kBannedChannel, 4, u"#Banned", true, 0}};
    m_network.account.files[JoinedChatLobby::kFileName] = {};
    m_panel->OnUpdate(0.0f);
    EXPECT_FALSE(m_panel->AreChannelsRestored());
    m_network.account.files[JoinedChatLobby::kFileName] = Utf16Bytes(u"Trade");
    m_panel->OnUpdate(0.0f);
    ASSERT_TRUE(m_panel->AreChannelsRestored());
    m_panel.reset();
    EXPECT_EQ(m_network.account.files[JoinedChatLobby::kFileName], Utf16Bytes(u"General"));
}

// When the lobby goes every joined channel is left, the built-in ones too, and only the others
// are saved; with none of them the file goes, and a failed write is traced.
TEST_F(ChatChannelsPanelTest, LeavingTheLobbyLeavesEveryChannelAndSavesTheChosenOnes)
{
    struct Case
    {
        const char* name;
        std::vector<Net::ChatChannelEntry> channels;
        bool failWrite;
        std::vector<uint64_t> leaves;
        bool fileKept;
        std::u16string saved;
        size_t failTraces;
    };
    const Case cases[] = {
        {"two chosen",
         {{11, 1, u"General", true, 3},
          {12, 1, u"Trade", false, 1},
          {13, 2, u"Lounge", true, 1},
          {Panel::kBannedChannel, 4, u"#Banned", true, 0}},
         false,
         {11, 13, Panel::kBannedChannel},
         true,
         u"General/Lounge",
         0},
        {"built-in only",
         {{Panel::kBannedChannel, 4, u"#Banned", true, 0}},
         false,
         {Panel::kBannedChannel},
         false,
         u"",
         0},
        {"write fails", {{11, 1, u"General", true, 3}}, true, {11}, true, u"Old", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_network.chat.channels = c.channels;
        m_network.chat.leaves.clear();
        m_network.account.files[JoinedChatLobby::kFileName] = Utf16Bytes(u"Old");
        m_network.account.failWrites = c.failWrite;
        auto panel = std::make_unique<Panel>(m_view.Get());
        panel->OnUpdate(0.0f);
        ASSERT_TRUE(panel->AreChannelsRestored());
        m_network.chat.leaves.clear();
        testsupport::TraceCapture traces;
        panel.reset();
        EXPECT_EQ(m_network.chat.leaves, c.leaves);
        const auto file = m_network.account.files.find(JoinedChatLobby::kFileName);
        ASSERT_EQ(file != m_network.account.files.end(), c.fileKept);
        if (c.fileKept)
        {
            EXPECT_EQ(file->second, Utf16Bytes(c.saved));
        }
        EXPECT_EQ(
            traces.Count(
                "ChatChannelsPanel::SaveAndLeaveAllJoinedChannels -- failed to save channels."),
            c.failTraces);
        m_network.account.failWrites = false;
    }
}

// With join/leave notifications on, a user coming to or going from the current channel is
// told as a system line; a ban has its own text. Off, or in another channel, nothing is told.
TEST_F(ChatChannelsPanelTest, JoinAndLeaveNotificationsFollowTheirOption)
{
    m_network.chat.SetJoined(7, u"General", true);
    m_network.chat.SetJoined(8, u"Trade", true);
    m_panel->SelectChannel(7);
    struct Case
    {
        bool notify;
        uint64_t channel;
        int32_t leftReason;  // -1: the user joined
        std::u16string line;
    };
    const Case cases[] = {
        {true, 7, -1, u"|Bo&lt;3 came"},
        {true, 7, 1, u"|Bo&lt;3 went"},
        {true, 7, 2, u"|Bo&lt;3 was banned"},
        {false, 7, -1, u""},
        {false, 7, 2, u""},
        {true, 8, -1, u""},
        {true, 8, 1, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.leftReason));
        m_panel->SetOption(Panel::Option_JoinLeaveNotifications, c.notify);
        Recording().Journal().Clear();
        if (c.leftReason < 0)
        {
            Net::ListenerRegistry::Dispatch(Net::UserJoinedChannelEvent(c.channel, 9, u"Bo<3"));
        }
        else
        {
            Net::ListenerRegistry::Dispatch(
                Net::UserLeftChannelEvent(9, u"Bo<3", c.channel, c.leftReason));
        }
        EXPECT_EQ(LastLine(), c.line);
    }
    EXPECT_EQ(m_panel->FindHistory(8), nullptr);
}

// The browser shows the channels in list order with a header before each run of a new
// category; a first run of category 0 has none, and the built-in channels are not shown.
TEST_F(ChatChannelsPanelTest, TheChannelBrowserGroupsRowsUnderCategoryHeaders)
{
    Recording().Journal().Clear();
    m_panel->PopulateChannelList({{21, 0, u"Zero", false, 2},
                                  {Panel::kBannedChannel, 4, u"#Banned", true, 0},
                                  {22, 1, u"A<b", true, 1234},
                                  {23, 1, u"B", false, 0},
                                  {24, 3, u"C", false, 1},
                                  {25, 7, u"D", false, 1}});
    std::vector<std::u16string> calls;
    Recording().Journal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind != GFxJournalKind::Invoke)
            {
                return;
            }
            std::u16string call(entry.name.begin(), entry.name.end());
            for (const GFxStoredValue& arg : entry.args)
            {
                call += u"|" + arg.GetStringW();
            }
            calls.push_back(call);
        });
    const std::vector<std::u16string> expected = {
        u"Receive_ClearChannelList",
        u"Receive_AddChannelToList|21|Zero|2",
        u"Receive_AddChannelListCategoryHeader|Public",
        u"Receive_AddChannelToList|22|A&lt;b|1,234",
        u"Receive_AddChannelToList|23|B|0",
        u"Receive_AddChannelListCategoryHeader|Clans",
        u"Receive_AddChannelToList|24|C|1",
        u"Receive_AddChannelListCategoryHeader|",
        u"Receive_AddChannelToList|25|D|1",
    };
    EXPECT_EQ(calls, expected);
}

// Page Up and Page Down pressed or typed page the messages and are consumed; other keys and
// devices pass on.
TEST_F(ChatChannelsPanelTest, PageKeysPageTheMessages)
{
    struct Case
    {
        Plat::InputDevice device;
        Plat::InputEventType type;
        Plat::InputKey key;
        const char* call;
    };
    const Case cases[] = {
        {Plat::InputDevice_Keyboard, Plat::InputEvent_KeyPress, Plat::Key_PageUp, "Receive_PageUp"},
        {Plat::InputDevice_Keyboard, Plat::InputEvent_Character, Plat::Key_PageDown,
         "Receive_PageDown"},
        {Plat::InputDevice_Keyboard, Plat::InputEvent_KeyRelease, Plat::Key_PageUp, nullptr},
        {Plat::InputDevice_Mouse, Plat::InputEvent_KeyPress, Plat::Key_PageUp, nullptr},
        {Plat::InputDevice_Keyboard, Plat::InputEvent_KeyPress, Plat::Key_Home, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.key));
        Recording().Journal().Clear();
        Plat::InputEvent event;
        event.device = c.device;
        event.type = c.type;
        event.key = c.key;
        const bool consumed = m_panel->OnInputEvent(event, false, false);
        EXPECT_EQ(consumed, c.call != nullptr);
        EXPECT_EQ(Recording().Journal().Count(GFxJournalKind::Invoke, "Receive_PageUp") +
                      Recording().Journal().Count(GFxJournalKind::Invoke, "Receive_PageDown"),
                  c.call != nullptr ? 1u : 0u);
        if (c.call != nullptr)
        {
            EXPECT_EQ(Recording().Journal().Count(GFxJournalKind::Invoke, c.call), 1u);
        }
    }
}

// The panel shows, when a screen wants it, for a signed-in user or while a match outside a
// campaign is on; a sign-in seen later (account event 2 or 5) shows it then.
TEST_F(ChatChannelsPanelTest, ThePanelShowsForASignedInUserOrInAMatch)
{
    struct Case
    {
        bool requested;
        bool signedIn;
        bool inMatch;
        bool shown;
    };
    const Case cases[] = {
        {true, true, false, true},
        {true, false, true, true},
        {true, false, false, false},
        {false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.requested) + std::to_string(c.signedIn) +
                     std::to_string(c.inMatch));
        m_network.account.signedIn = c.signedIn;
        m_network.match.present = c.inMatch;
        m_panel->RequestVisible(c.requested);
        EXPECT_EQ(m_panel->IsVisible(), c.shown);
    }
    // A match of a running campaign does not show it; a signed-in user still does.
    CampaignManager::Create();
    CampaignManager::Instance()->SetCurrentState(
        std::make_unique<CampaignState>(nullptr, nullptr, true));
    m_network.account.signedIn = false;
    m_network.match.present = true;
    m_panel->RequestVisible(true);
    EXPECT_FALSE(m_panel->IsVisible());
    m_network.account.signedIn = true;
    m_panel->RequestVisible(true);
    EXPECT_TRUE(m_panel->IsVisible());
    CampaignManager::Destroy();

    m_network.account.signedIn = false;
    m_network.match.present = false;
    m_panel->RequestVisible(true);
    EXPECT_FALSE(m_panel->IsVisible());
    m_network.account.signedIn = true;
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(3));
    EXPECT_FALSE(m_panel->IsVisible());
    Net::ListenerRegistry::Dispatch(Net::AccountEvent(5));
    EXPECT_TRUE(m_panel->IsVisible());
}

// The minimised chat button opens the small window and joins the default public channel.
TEST_F(ChatChannelsPanelTest, TheChatButtonOpensTheSmallWindowAndJoinsTheDefaultChannel)
{
    const char* button = "/root_mc/chat_minimized_mc/chat_btn";
    Recording().RaiseFSCommand("OnPress", button);
    Recording().RaiseFSCommand("OnRelease", button);
    EXPECT_EQ(m_network.chat.defaultJoins, 1);
    EXPECT_EQ(Recording().Journal().Count(GFxJournalKind::Invoke, "Receive_ClearFocus"), 1u);
}

TEST_F(ChatChannelsPanelTest, UserListSortsByNameOrWithShowSteamIdsById)
{
    m_network.chat.SetJoined(7, u"General", true);
    m_network.chat.users[7] = {{30, u"carol"}, {10, u"Bob"}, {20, u"alice"}};
    struct Case
    {
        std::vector<const char*> argv;
        std::vector<uint64_t> order;
    };
    const Case cases[] = {{{"afl2"}, {20, 10, 30}}, {{"afl2", "-show_steam_ids"}, {10, 20, 30}}};
    for (const Case& c : cases)
    {
        Plat::Options::SetCommandLine(static_cast<int>(c.argv.size()), c.argv.data());
        m_panel->SelectChannel(7);
        EXPECT_EQ(m_panel->GetShownUsers(), c.order);
    }
    const char* plain[] = {"afl2"};
    Plat::Options::SetCommandLine(1, plain);
    const auto* count = Recording().LastInvokeArgs("Receive_SetText");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ((*count)[1].GetStringW(), u"3 users");
}

// A line typed goes to the current channel; one that reaches the movie is escaped.
TEST_F(ChatChannelsPanelTest, SendsToTheCurrentChannelAndEscapesWhatItShows)
{
    m_network.chat.SetJoined(7, u"General", true);
    m_panel->SelectChannel(7);
    Recording().SetAnswer("Receive_GetInputTextLarge", GFxStoredValue::StringW(u"hi <b>"));
    m_panel->OnSendMessage("");
    ASSERT_EQ(m_network.chat.channelLines.size(), 1u);
    EXPECT_EQ(m_network.chat.channelLines[0].second, u"hi <b>");
    Net::ChatReceivedMessage line;
    line.senderID = 9;
    line.senderName = u"B<o>";
    line.text = u"a/b & c";
    line.channelID = 7;
    line.flag = Panel::kChannelLine;
    Net::ListenerRegistry::Dispatch(Net::ChatReceivedEvent(line));
    EXPECT_EQ(LastLine(), u"B&lt;o&gt;|a&#47;b &amp; c");
}

// A tick box press inverts its switch in both windows (the profanity filter also in the chat
// interface); while a front-end message box is open the panel's events do nothing.
TEST_F(ChatChannelsPanelTest, TickBoxesSwitchOptionsAndAMessageBoxStopsTheEvents)
{
    const char* box = "/root_mc/chat_lobby_lrg_mc/menu_content_panel_mc/options_mc/tick_box_00";
    m_network.chat.filter = true;
    Recording().RaiseFSCommand("OnPress", box);
    Recording().RaiseFSCommand("OnRelease", box);
    EXPECT_FALSE(m_panel->GetOption(Panel::Option_ProfanityFilter));
    EXPECT_FALSE(m_network.chat.filter);
    EXPECT_TRUE(m_panel->GetOption(Panel::Option_Timestamps));

    GFxPtr<GFxMovieView> boxView{m_definition->CreateInstance(true)};
    FEMessageBoxManager boxes(boxView.Get(), nullptr);
    MessageBoxManager::SetFrontEnd(&boxes);
    boxes.CreateSimpleMessageBox(LocString(), LocString(), 3, 0);
    m_network.chat.SetJoined(7, u"General", false);
    testsupport::TraceCapture traces;
    Recording().RaiseFSCommand("OnJoinChannelFromList", "7");
    EXPECT_TRUE(m_network.chat.joins.empty());
    EXPECT_EQ(
        traces.Count("ChatChannelsPanel::OnJoinChannelFromList - ignored. There is a message box."),
        1u);
    MessageBoxManager::SetFrontEnd(nullptr);
}

// A channel invitation is shown in the current channel unless its channel is joined already.
TEST_F(ChatChannelsPanelTest, ChannelInvitationsAreShownUnlessTheChannelIsJoined)
{
    m_network.chat.SetJoined(7, u"General", true);
    m_network.chat.SetJoined(8, u"Trade", false);
    m_panel->SelectChannel(7);
    Net::InvitationDetails invitation;
    invitation.sender = 9;
    invitation.senderName = u"Bo";
    invitation.type = Net::InvitationDetails::kTypeChat;
    invitation.value = 4;
    invitation.message = u"Come!";
    for (const uint64_t channel : {uint64_t{7}, uint64_t{8}})
    {
        invitation.group = channel;
        Net::ListenerRegistry::Dispatch(Net::InvitationEvent(3, true, invitation));
    }
    const Panel::ChannelHistory* history = m_panel->FindHistory(7);
    ASSERT_NE(history, nullptr);
    ASSERT_EQ(history->records.size(), 1u);
    EXPECT_EQ(history->records[0].text, u"Bo is in Trade (Come!)");
    EXPECT_EQ(history->records[0].kind, 4);
}

// The command words match in any letter case and a word alone runs with an empty argument;
// the ban commands check their arguments before anything reaches the service and are for
// moderators only.
TEST_F(ChatChannelsPanelTest, BanCommandsCheckIdsAndDurations)
{
    constexpr uint64_t kAccount = uint64_t{0x01100001} << 32;
    m_network.chat.SetJoined(7, u"General", true);
    m_panel->SelectChannel(7);
    const ModerationSetting moderation;
    m_network.relationships.ranks[{chattest::kLocalUser, ModerationSetting::kGroup}] = 5;
    m_network.account.userNames[kAccount | 77] = u"Eve";
    m_network.account.userNames[kAccount | 16] = u"Sam";
    struct Case
    {
        std::u16string typed;
        std::vector<std::pair<uint64_t, uint32_t>> bans;
        std::vector<uint64_t> unbans;
        std::u16string line;
    };
    const Case cases[] = {
        {u"/BAN 77 3w", {{77, 1814400}}, {}, u"|Banned Eve (77)"},
        {u"/ban 77 0", {{77, 0}}, {}, u"|Banned Eve (77)"},
        {u"/ban 0x4D 2H", {{77, 7200}}, {}, u"|Banned Eve (77)"},
        {u"/ban 77 10", {}, {}, u"|Ban duration"},
        {u"/ban 77 10x", {}, {}, u"|Ban duration"},
        {u"/ban 77 10dd", {}, {}, u"|Ban duration"},
        {u"/ban 77 d", {}, {}, u"|Ban duration"},
        {u"/ban 77 00", {}, {}, u"|Ban duration"},
        {u"/ban 77 7102w", {}, {}, u"|Ban duration"},  // beyond 32 bits of seconds
        {u"/ban 77 7101w", {{77, 4294684800u}}, {}, u"|Banned Eve (77)"},
        {u"/ban 0 3w", {}, {}, u"|Ban usage"},
        {u"/ban 77  3w", {}, {}, u"|Ban usage"},
        {u"/ban 77", {}, {}, u"|Ban usage"},
        {u"/ban", {}, {}, u"|Ban usage"},
        {u"/ban 7z 3w", {}, {}, u"|Ban usage"},
        {u"/ban 99999999999999999999 3w", {}, {}, u"|Ban usage"},
        {u"/unban 0x10", {}, {16}, u"|Unbanned Sam (16)"},
        {u"/UnBan 020", {}, {16}, u"|Unbanned Sam (16)"},
        {u"/unban 0", {}, {}, u"|Unban usage"},
        {u"/unban", {}, {}, u"|Unban usage"},
        {u"/unban 0x", {}, {}, u"|Unban usage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
        m_network.chat.bans.clear();
        m_network.chat.unbans.clear();
        EXPECT_TRUE(m_panel->TryChatCommand(c.typed));
        EXPECT_EQ(m_network.chat.bans, c.bans);
        EXPECT_EQ(m_network.chat.unbans, c.unbans);
        EXPECT_EQ(LastLine(), c.line);
    }

    m_network.chat.banList = {{77, 16, 0}};
    EXPECT_TRUE(m_panel->TryChatCommand(u"/banlist"));
    EXPECT_EQ(LastLine(), u"|Eve (77) by Sam (16)");

    // Anyone else's ban commands are consumed and do nothing.
    m_network.relationships.ranks.clear();
    m_network.chat.bans.clear();
    const size_t lines = m_panel->FindHistory(7)->records.size();
    EXPECT_TRUE(m_panel->TryChatCommand(u"/ban 77 3w"));
    EXPECT_TRUE(m_panel->TryChatCommand(u"/unban 77"));
    EXPECT_TRUE(m_network.chat.bans.empty());
    EXPECT_EQ(m_panel->FindHistory(7)->records.size(), lines);
}

// A moderator holds rank 5 in the group the deployment's setting names, as the friends service
// reports it: another rank, another group, or no usable setting make nobody a moderator.
TEST_F(ChatChannelsPanelTest, AModeratorHasRankFiveInTheConfiguredGroup)
{
    constexpr uint64_t kGroup = ModerationSetting::kGroup;
    struct Case
    {
        const char* name;
        std::string setting;  // empty: no file
        uint64_t group;
        uint32_t rank;
        bool moderator;
    };
    const std::string decimal = "ChatModeration = { moderator_group = \"103582791429521417\" }";
    const Case cases[] = {
        {"rank 5 in the group", decimal, kGroup, 5, true},
        {"the group in hexadecimal",
         "ChatModeration = { moderator_group = \"0x0170000000000009\" }", kGroup, 5, true},
        {"rank 4", decimal, kGroup, 4, false},
        {"rank 6", decimal, kGroup, 6, false},
        {"rank 5 in another group", decimal, kGroup + 1, 5, false},
        {"no key", "ChatModeration = { }", kGroup, 5, false},
        {"no table", "moderator_group = \"103582791429521417\"", kGroup, 5, false},
        {"not a number", "ChatModeration = { moderator_group = \"moderators\" }", kGroup, 5, false},
        {"a group of 0", "ChatModeration = { moderator_group = \"0\" }", 0, 5, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ModerationSetting moderation(c.setting);
        m_network.relationships.ranks = {{{chattest::kLocalUser, c.group}, c.rank}};
        EXPECT_EQ(Panel::IsModerator(chattest::kLocalUser), c.moderator);
        EXPECT_FALSE(Panel::IsModerator(chattest::kLocalUser + 1));
    }
    EXPECT_EQ(Panel::ReadModeratorGroup("data:config/onlineconfig/missing.lua"), 0u);
}

TEST_F(ChatChannelsPanelTest, JoinAndTeamCommandsAndPlainText)
{
    m_network.chat.SetJoined(7, u"General", true);
    m_panel->SelectChannel(7);
    EXPECT_FALSE(m_panel->TryChatCommand(u"hello /join x"));
    EXPECT_FALSE(m_panel->TryChatCommand(u"/jointly x"));
    EXPECT_FALSE(m_panel->TryChatCommand(u""));

    EXPECT_TRUE(m_panel->TryChatCommand(u"/join"));
    EXPECT_EQ(LastLine(), u"|Name a channel.");
    EXPECT_TRUE(m_panel->TryChatCommand(u"/JOIN Lounge two"));
    EXPECT_EQ(m_network.chat.joinedByName, std::vector<std::u16string>{u"Lounge two"});

    // Ten channels of the player's choice: the join command posts the limit and sends nothing;
    // the built-in channels do not count.
    for (uint64_t id = 1; id <= 9; ++id)
    {
        m_network.chat.SetJoined(100 + id, u"room", true);
    }
    m_network.chat.SetJoined(Panel::kPartyChannel, u"#Party", true);
    EXPECT_TRUE(m_panel->TryChatCommand(u"/join Eleventh"));
    EXPECT_EQ(m_network.chat.joinedByName.size(), 1u);
    EXPECT_EQ(LastLine(), u"|You are in too many channels.");
    EXPECT_EQ(m_panel->FindHistory(7)->records.back().value1, Panel::System_TooManyChannels);

    // Team lines go to the match channel only.
    EXPECT_TRUE(m_panel->TryChatCommand(u"/team"));
    EXPECT_TRUE(m_panel->TryChatCommand(u"/team go left"));
    EXPECT_TRUE(m_network.chat.channelLines.empty());
    EXPECT_EQ(LastLine(), u"|Team lines need the match.");
    m_network.chat.SetJoined(Panel::kMatchChannel, u"#Match", true);
    m_panel->SelectChannel(Panel::kMatchChannel);
    EXPECT_TRUE(m_panel->TryChatCommand(u"/Team go left"));
    ASSERT_EQ(m_network.chat.channelLines.size(), 1u);
    EXPECT_EQ(m_network.chat.channelLines[0].first, Panel::kMatchChannel);
    EXPECT_EQ(m_network.chat.channelLines[0].second, u"go left");
    EXPECT_EQ(m_network.chat.channelLineTypes[0], Panel::kTeamLine);

    // A system message for the channel id with all bits set is dropped, shown nowhere and kept
    // nowhere.
    Recording().Journal().Clear();
    m_panel->PostSystemMessage(Panel::System_Text, Panel::kNoChannel, u"lost");
    m_panel->PostSystemMessage(Panel::System_TooManyChannels, Panel::kNoChannel, u"");
    EXPECT_EQ(Recording().Journal().Count(GFxJournalKind::Invoke, "Receive_AddMessage"), 0u);
    EXPECT_EQ(m_panel->FindHistory(Panel::kNoChannel), nullptr);
}

// The quit command asks first, unless a message box is already open.
TEST_F(ChatChannelsPanelTest, TheQuitCommandAsksOnce)
{
    GFxPtr<GFxMovieView> boxView{m_definition->CreateInstance(true)};
    FEMessageBoxManager boxes(boxView.Get(), nullptr);
    MessageBoxManager::SetFrontEnd(&boxes);
    EXPECT_TRUE(m_panel->TryChatCommand(u"/Quit"));
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    EXPECT_TRUE(m_panel->TryChatCommand(u"/quit now"));
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    MessageBoxManager::SetFrontEnd(nullptr);
}

// A team line is kept only from a player on the local player's own, known team; it cannot be
// checked without the match's description and is then kept.
TEST_F(ChatChannelsPanelTest, TeamLinesComeOnlyFromTeammates)
{
    struct Case
    {
        const char* name;
        bool matchKnown;
        std::vector<std::pair<uint64_t, uint8_t>> slots;  // user, team
        bool kept;
    };
    const Case cases[] = {
        {"no match description", false, {}, true},
        {"a match without slots", true, {}, false},
        {"same team", true, {{chattest::kLocalUser, 1}, {9, 1}}, true},
        {"another team", true, {{chattest::kLocalUser, 1}, {9, 2}}, false},
        {"team 255", true, {{chattest::kLocalUser, 255}, {9, 255}}, false},
        {"sender not seated", true, {{chattest::kLocalUser, 1}}, false},
    };
    uint64_t channel = 500;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_network.match.present = c.matchKnown;
        m_network.match.info.slots.clear();
        for (const auto& [user, team] : c.slots)
        {
            Net::MatchSlotInfo slot;
            slot.userID = user;
            slot.teamID = team;
            m_network.match.info.slots.push_back(slot);
        }
        Net::ChatReceivedMessage line;
        line.senderID = 9;
        line.senderName = u"Bo";
        line.text = u"push";
        line.channelID = ++channel;
        line.flag = Panel::kTeamLine;
        m_panel->SelectChannel(channel);
        Recording().Journal().Clear();
        Net::ListenerRegistry::Dispatch(Net::ChatReceivedEvent(line));
        EXPECT_EQ(m_panel->FindHistory(channel) != nullptr, c.kept);
        EXPECT_EQ(LastLine(), c.kept ? u"Bo|push" : u"");
    }
}

// "<message kind>:<inviter id>": kinds 4, 5 and 6 answer invitation kinds 4, 1 and 2, any other
// kind 0; an argument of another form answers nothing.
TEST_F(ChatChannelsPanelTest, InvitationAnswersReadKindAndInviter)
{
    using Reply = testsupport::InvitationRecorder::Answer;
    struct Case
    {
        const char* args;
        std::vector<Reply> replies;
    };
    const Case cases[] = {
        {"5:123", {{1, 123, 1}}},
        {"9:123", {{0, 123, 1}}},
        {"4:18446744073709551615", {{4, ~uint64_t{0}, 1}}},
        {"6:7", {{2, 7, 1}}},
        {"", {}},
        {"5", {}},
        {"5:", {}},
        {":123", {}},
        {"5:12x", {}},
        {"x:1", {}},
        {"5:-1", {}},
        {"5:1:2", {}},
        {"5:18446744073709551616", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        m_network.invitations.answers.clear();
        m_panel->OnRespondToInvitation(c.args);
        EXPECT_EQ(m_network.invitations.answers, c.replies);
    }
}

// The movie holds every clip the panel's widgets stand for, answers its calls and raises its
// events.
TEST(ChatChannelsPanelMovie, ItsMovieKeepsThePanelsContract)
{
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/chat_channels_panel.uid", movie,
        error))
        << error;
    chattest::FakeNetwork network;
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("chat_channels_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    const Panel panel(view.Get());
    UIContract contract;
    contract.widgetPaths = panel.GetWidgetPaths();
    contract.calls.assign(std::begin(Panel::kMovieCalls), std::end(Panel::kMovieCalls));
    contract.events.assign(std::begin(Panel::kMovieEvents), std::end(Panel::kMovieEvents));
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}
}  // namespace
