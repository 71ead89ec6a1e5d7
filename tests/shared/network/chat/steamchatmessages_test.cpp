// Chat lines over Steam: the lobby chat message bytes, sending by channel route with its one
// local echo, received lobby messages and session lines, and persona renames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "recordingchatservice.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/steam/steamchatmessages.h"
#include "steamchatfixture.h"

namespace
{
using chattest::SteamChatFixture;
using Net::SteamChatService;
using steamtest::Lobby;
using steamtest::User;
namespace Message = Net::ChatLobbyMessage;

std::vector<uint8_t> Text(uint8_t flag, const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    Message::WriteText(bytes, flag, text);
    return bytes;
}

TEST(ChatLobbyMessageTest, ATwoCharacterTextIsNineBytes)
{
    EXPECT_EQ(Text(1, u"hi"),
              (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x00, 0x00, 'h', 0x00, 'i', 0x00}));
}

TEST(ChatLobbyMessageTest, WritersCutTheTextAndRefuseLongLists)
{
    const std::u16string long300(300, u'x');
    std::vector<uint8_t> bytes = Text(1, long300);
    ASSERT_EQ(bytes.size(), 5u + 2u * 256u);
    EXPECT_EQ(bytes.size(), Message::kMaxMessageBytes);
    Message::Message read;
    ASSERT_TRUE(Message::Read(bytes, read));
    EXPECT_EQ(read.text, long300.substr(0, 256));

    // Flag 255 would read as a control message: it goes behind the text prefix, within the
    // same bound.
    bytes = Text(255, long300);
    EXPECT_EQ(bytes.size(), Message::kMaxMessageBytes);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], Message::kTypeText);
    ASSERT_TRUE(Message::Read(bytes, read));
    EXPECT_EQ(read.type, Message::kTypeText);
    EXPECT_EQ(read.flag, 255);
    EXPECT_EQ(read.text.size(), 255u);

    bytes.clear();
    EXPECT_TRUE(Message::WriteBanRefresh(bytes, {5, 6}, {}));
    EXPECT_EQ(bytes,
              (std::vector<uint8_t>{0xFF, 0x02, 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0}));
    bytes.clear();
    EXPECT_FALSE(Message::WriteBanRefresh(bytes, std::vector<uint32_t>(0x10000, 1), {}));
    EXPECT_TRUE(bytes.empty());
}

TEST(ChatLobbyMessageTest, ReadingTakesTheLeadByteAndChecksEveryCount)
{
    const std::vector<uint8_t> text = Text(7, u"ok");
    std::vector<uint8_t> control = {0xFF, 0x01};
    control.insert(control.end(), text.begin(), text.end());
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool read;
        uint8_t type;
        uint8_t flag;
        const char16_t* text;
        std::vector<uint32_t> banned;
        std::vector<uint32_t> unbanned;
    } cases[] = {
        {"text", text, true, 1, 7, u"ok", {}, {}},
        {"text behind 0xFF 0x01", control, true, 1, 7, u"ok", {}, {}},
        {"empty text", {3, 0, 0, 0, 0}, true, 1, 3, u"", {}, {}},
        {"ban refresh",
         {0xFF, 2, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0},
         true,
         2,
         255,
         u"",
         {9},
         {8}},
        {"other control type", {0xFF, 7, 0}, true, 7, 255, u"", {}, {}},
        {"two bytes", {1, 0}, false, 0, 255, u"", {}, {}},
        {"count past the end", {1, 3, 0, 0, 0, 'a', 0}, false, 0, 255, u"", {}, {}},
        {"count over 0xFFFF", {1, 0, 0, 1, 0, 'a', 0}, false, 0, 255, u"", {}, {}},
        {"count cut", {1, 1, 0}, false, 0, 255, u"", {}, {}},
        {"unbanned list missing", {0xFF, 2, 1, 0, 0, 0, 9, 0, 0, 0}, false, 0, 255, u"", {}, {}},
        {"banned count past the end",
         {0xFF, 2, 2, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0},
         false,
         0,
         255,
         u"",
         {},
         {}},
    };
    for (const auto& c : cases)
    {
        Message::Message read;
        ASSERT_EQ(Message::Read(c.bytes, read), c.read) << c.what;
        if (c.read)
        {
            EXPECT_EQ(read.type, c.type) << c.what;
            EXPECT_EQ(read.flag, c.flag) << c.what;
            EXPECT_EQ(read.text, c.text) << c.what;
            EXPECT_EQ(read.banned, c.banned) << c.what;
            EXPECT_EQ(read.unbanned, c.unbanned) << c.what;
        }
    }
}

class SteamChatMessagesTest : public SteamChatFixture
{
protected:
    void SetUp() override
    {
        SteamChatFixture::SetUp();
        friends.names[User(7).ToUint64()] = "Seven";
        channel = ChatLobby(10, "Veterans", 0, true);
        int32_t instance = 0;
        service->AddLobbyChannel(channel, instance);
        Joined(channel.ToUint64());
    }
    // Runs a send job; whether its SendTextEvent said sent, and the echoes heard.
    bool Send(uint64_t channelID, uint8_t flag, const std::u16string& text,
              size_t* echoes = nullptr)
    {
        chattest::HeardEvents<Net::SendTextEvent> sent;
        chattest::HeardEvents<Net::ChatReceivedEvent> received;
        Net::OwnedJob job = service->SendText(channelID, flag, text, u"unused");
        EXPECT_EQ(job->GetName(), "SendTextAsyncJob");
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(sent.events.size(), 1u);
        if (echoes != nullptr)
        {
            *echoes = received.events.size();
        }
        return !sent.events.empty() && sent.events[0].succeeded == 1;
    }

    CSteamID channel;
};

// The sender sees its own line once, from the echo; Steam's reflection of it is dropped, while
// another member's line arrives with its persona name.
TEST_F(SteamChatMessagesTest, ALobbyLineIsSentOnceAndEchoedOnce)
{
    chattest::HeardEvents<Net::ChatReceivedEvent> received;
    ASSERT_TRUE(Send(channel.ToUint64(), 1, u"hello"));
    ASSERT_EQ(lobbies.sent.size(), 1u);
    EXPECT_EQ(lobbies.sent[0].lobby, channel);
    EXPECT_EQ(lobbies.sent[0].bytes, Text(1, u"hello"));
    ASSERT_EQ(received.events.size(), 1u);
    EXPECT_EQ(received.events[0].message.senderID, user.id.ToUint64());
    EXPECT_EQ(received.events[0].message.senderName, u"Local");
    EXPECT_EQ(received.events[0].message.channelID, channel.ToUint64());

    lobbies.Post(channel, user.id, lobbies.sent[0].bytes);
    lobbies.Post(channel, User(7), Text(2, u"hi there"));
    SteamAPI_RunCallbacks();
    ASSERT_EQ(received.events.size(), 2u);
    const Net::ChatReceivedMessage& line = received.events[1].message;
    EXPECT_EQ(line.senderID, User(7).ToUint64());
    EXPECT_EQ(line.senderName, u"Seven");
    EXPECT_EQ(line.text, u"hi there");
    EXPECT_EQ(line.flag, 2);
    const Net::ChatChannelInternal* record = chat.FindChannel(channel.ToUint64());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->messages.size(), 2u);
    EXPECT_EQ(record->messages[1].text, u"hi there");

    // A refused send is reported and not echoed.
    lobbies.refuseSends = true;
    size_t echoes = 9;
    EXPECT_FALSE(Send(channel.ToUint64(), 1, u"lost", &echoes));
    EXPECT_EQ(echoes, 0u);
}

// Entries Steam hands over that are not a line from this lobby's member are dropped; the
// longest message a sender writes arrives, a longer entry is dropped and counted.
TEST_F(SteamChatMessagesTest, ReceivedEntriesAreCheckedAndBounded)
{
    chattest::HeardEvents<Net::ChatReceivedEvent> received;
    const CSteamID unknownLobby = ChatLobby(30, "Elsewhere", 0, false);
    std::vector<uint8_t> oversize = Text(1, std::u16string(256, u'z'));
    oversize.push_back(0);
    lobbies.Post(unknownLobby, User(7), Text(1, u"not known"));
    lobbies.Post(channel, User(7), {1, 0});
    lobbies.Post(channel, User(7), oversize);
    lobbies.Post(channel, User(7), {0xFF, 9, 1, 2, 3});
    // The entry's sender must be the callback's user.
    lobbies.Post(channel, User(7), Text(1, u"forged"));
    lobbies.entries.rbegin()->second.sender = User(8);
    SteamAPI_RunCallbacks();
    EXPECT_TRUE(received.events.empty());
    EXPECT_EQ(service->GetOversizeMessageCount(), 1u);

    lobbies.Post(channel, User(7), Text(255, std::u16string(300, u'y')));
    lobbies.Post(channel, User(7), Text(1, std::u16string(300, u'w')));
    SteamAPI_RunCallbacks();
    ASSERT_EQ(received.events.size(), 2u);
    EXPECT_EQ(received.events[0].message.text, std::u16string(255, u'y'));
    EXPECT_EQ(received.events[1].message.text, std::u16string(256, u'w'));
    EXPECT_EQ(service->GetOversizeMessageCount(), 1u);
}

// A user with an active ban is not heard in numbered channels; in named, clan and #Match
// channels he is.
TEST_F(SteamChatMessagesTest, BannedSendersAreSilencedInNumberedChannelsOnly)
{
    boards.banned = {7};
    ASSERT_EQ(SettleBanList(), 0);
    const CSteamID numbered = ChatLobby(20, "General", 3, true);
    const CSteamID clan = ChatLobby(21, "AW", 0, true);
    lobbies.Add(clan).data["clan"] = "103582791429521412";
    int32_t instance = 0;
    service->AddLobbyChannel(numbered, instance);
    service->AddLobbyChannel(clan, instance);
    EXPECT_EQ(service->ToChannelInfo(*service->FindChannel(clan.ToUint64())).channelType,
              Net::kChatInfoClan);
    steam->AddKnownLobby(Lobby(900), Net::SteamService::kKnownLobbyMatch);
    InMatch(Net::AdvertisementInfo::kServiceLobby, 1, {{kLocalAccount, 1}, {7, 2}});
    service->OnMatchEvent(Net::MatchInfoUpdatedEvent(neighbours.match, neighbours.match));
    ASSERT_NE(service->FindChannel(SteamChatService::kMatchChannel), nullptr);
    for (const CSteamID lobby : {numbered, clan, Lobby(900)})
    {
        Joined(lobby == Lobby(900) ? SteamChatService::kMatchChannel : lobby.ToUint64());
    }

    chattest::HeardEvents<Net::ChatReceivedEvent> received;
    for (const CSteamID lobby : {numbered, channel, clan, Lobby(900)})
    {
        lobbies.Post(lobby, User(7), Text(1, u"line"));
    }
    lobbies.Post(numbered, User(8), Text(1, u"clean"));
    SteamAPI_RunCallbacks();
    std::vector<uint64_t> channels;
    for (const auto& event : received.events)
    {
        channels.push_back(event.message.channelID);
    }
    EXPECT_EQ(channels,
              (std::vector<uint64_t>{channel.ToUint64(), clan.ToUint64(),
                                     SteamChatService::kMatchChannel, numbered.ToUint64()}));
}

// A ban refresh that lists the receiver marks it restricted at once; the ban list then reads
// the boards again.
TEST_F(SteamChatMessagesTest, ARefreshListingTheReceiverRestrictsIt)
{
    ASSERT_EQ(SettleBanList(), 0);
    chattest::HeardEvents<Net::BanStateChangedEvent> states;
    std::vector<uint8_t> refresh;
    ASSERT_TRUE(Message::WriteBanRefresh(refresh, {3}, {}));
    lobbies.Post(channel, User(7), refresh);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(service->GetRestrictedState(), 0);
    refresh.clear();
    ASSERT_TRUE(Message::WriteBanRefresh(refresh, {3, kLocalAccount}, {4}));
    lobbies.Post(channel, User(7), refresh);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(service->GetRestrictedState(), 1);
    ASSERT_EQ(states.events.size(), 1u);
    EXPECT_TRUE(states.events[0].restricted);
    EXPECT_NE(service->GetBanListJob()->GetState(), Net::SteamChatLeaderboardAsync::kStateIdle);

    // Sending one goes to every joined chat lobby.
    service->SendBanRefresh({9}, {});
    ASSERT_EQ(lobbies.sent.size(), 1u);
    EXPECT_EQ(lobbies.sent[0].lobby, channel);
    Message::Message read;
    ASSERT_TRUE(Message::Read(lobbies.sent[0].bytes, read));
    EXPECT_EQ(read.banned, std::vector<uint32_t>{9});
}

TEST_F(SteamChatMessagesTest, LinesTakeTheirChannelsRoute)
{
    neighbours.hasParty = true;
    neighbours.partyConnected = true;
    InMatch(Net::AdvertisementInfo::kServiceLocalNetwork, 0,
            {{kLocalAccount, 1}, {7, 1}, {8, 2}, {0, 1}, {9, 1}});
    // #Team: one session line with flag 255 per team mate, none to the sender or an empty id.
    size_t echoes = 0;
    EXPECT_TRUE(Send(SteamChatService::kTeamChannel, 1, u"go", &echoes));
    EXPECT_EQ(echoes, 1u);
    EXPECT_EQ(neighbours.sessionLines, (std::vector<std::string>{"7 255 go", "9 255 go"}));
    // Without a team: fails, no echo.
    InMatch(Net::AdvertisementInfo::kServiceLocalNetwork, 0, {{55, 1}, {7, 1}});
    neighbours.sessionLines.clear();
    EXPECT_EQ(service->GetCurrentBuiltInChannel(), SteamChatService::kPartyChannel);
    EXPECT_FALSE(Send(SteamChatService::kTeamChannel, 1, u"go", &echoes));
    EXPECT_EQ(echoes, 0u);

    // #Match of a local-network match: broadcast with the flag; 255 is refused.
    neighbours.hasParty = false;
    EXPECT_TRUE(Send(SteamChatService::kMatchChannel, 3, u"gg"));
    EXPECT_FALSE(Send(SteamChatService::kMatchChannel, 255, u"gg"));
    EXPECT_EQ(neighbours.sessionLines, (std::vector<std::string>{"all 3 gg"}));

    // #Match of a lobby match: a lobby line in the match lobby.
    InMatch(Net::AdvertisementInfo::kServiceLobby, 1, {{kLocalAccount, 1}, {7, 2}});
    EXPECT_TRUE(Send(SteamChatService::kMatchChannel, 1, u"lobby"));
    ASSERT_EQ(lobbies.sent.size(), 1u);
    EXPECT_EQ(lobbies.sent[0].lobby, Lobby(900));

    // A channel without lobby (a pending one, or #Match with no match) fails.
    neighbours.inMatch = false;
    EXPECT_FALSE(Send(SteamChatService::kMatchChannel, 1, u"none", &echoes));
    EXPECT_FALSE(Send(SteamChatService::kFirstPendingChannel, 1, u"none", &echoes));
    EXPECT_EQ(echoes, 0u);
    EXPECT_EQ(lobbies.sent.size(), 1u);
    EXPECT_EQ(service->SendWhisper(7, u"", u"x", u""), nullptr);
}

// Match-session lines: 255 is team text, delivered in #Team with flag 2; any other byte goes
// to #Match with that flag, each only while its channel travels over the session.
TEST_F(SteamChatMessagesTest, SessionLinesGoToMatchOrTeam)
{
    chattest::HeardEvents<Net::ChatReceivedEvent> received;
    const auto line = [&](uint32_t sender, uint8_t kind, const char16_t* text)
    {
        Net::MatchChatMessage chatLine;
        chatLine.senderUserID = User(sender).ToUint64();
        chatLine.kind = kind;
        chatLine.text = text;
        service->OnChatEvent(Net::SessionChatMessageEvent(chatLine));
    };
    InMatch(Net::AdvertisementInfo::kServiceLocalNetwork, 1, {{kLocalAccount, 1}, {7, 1}});
    line(7, 4, u"to all");
    line(7, 255, u"team only");  // #Team is not current
    neighbours.hasParty = true;
    neighbours.partyConnected = true;
    neighbours.match.matchState = 0;
    line(7, 255, u"team");
    line(7, 4, u"lost");  // #Match is not current
    ASSERT_EQ(received.events.size(), 2u);
    EXPECT_EQ(received.events[0].message.channelID, SteamChatService::kMatchChannel);
    EXPECT_EQ(received.events[0].message.flag, 4);
    EXPECT_EQ(received.events[0].message.senderName, u"P7");
    EXPECT_EQ(received.events[1].message.channelID, SteamChatService::kTeamChannel);
    EXPECT_EQ(received.events[1].message.flag, 2);
    EXPECT_EQ(received.events[1].message.text, u"team");
}

TEST_F(SteamChatMessagesTest, FilteredTextAndDisplayNames)
{
    chattest::HeardEvents<Net::ChatReceivedEvent> received;
    chat.SetFilteredWords({u"bad"});
    chat.SetFilterEnabled(true);
    neighbours.showSteamIDs = true;
    lobbies.Post(channel, User(7), Text(1, u"bad day"));
    SteamAPI_RunCallbacks();
    ASSERT_EQ(received.events.size(), 1u);
    EXPECT_EQ(received.events[0].message.text, u"*** day");
    EXPECT_EQ(received.events[0].message.senderName, u"7 Seven");

    // A new persona name reaches every channel the user is in.
    chat.OnUserJoinedChannel(channel.ToUint64(), {User(7).ToUint64(), u"7 Seven"});
    friends.names[User(7).ToUint64()] = "Sieben";
    PersonaStateChange_t change;
    change.m_ulSteamID = User(7).ToUint64();
    change.m_nChangeFlags = k_EPersonaChangeStatus;
    SteamKit::PostCallback(change);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(chat.FindChannel(channel.ToUint64())->members[0].name, u"7 Seven");
    change.m_nChangeFlags = k_EPersonaChangeName;
    SteamKit::PostCallback(change);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(chat.FindChannel(channel.ToUint64())->members[0].name, u"7 Sieben");
}
}  // namespace
