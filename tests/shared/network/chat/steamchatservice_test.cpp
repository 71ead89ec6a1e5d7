// The Steam chat service's channels: ids and names, the built-in channels and their routes,
// the refresh of the channel list, members, and the number of players online.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "kits/steam/steamuserstats.h"
#include "recordingchatservice.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "steamchatfixture.h"

namespace
{
using chattest::SteamChatFixture;
using Net::SteamChatService;
using steamtest::Lobby;
using steamtest::User;

// Upper half 1 marks the service's own channel ids, as opposed to Steam ids. In the table below,
// low halves 1 to 4 are built-in channels, while 0, 5 and 99 are pending ones.
constexpr uint64_t kHigh = uint64_t{1} << 32;

// The kind is worked out from the id alone, with no service or channel list at hand. Steam ids are
// told apart by what they identify: a lobby or a clan can be a channel, a user cannot, and neither
// can 0 or the all-ones id.
TEST(SteamChatChannelIds, KindsFollowTheIdsHalves)
{
    const CSteamID clan(5, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic);
    const struct
    {
        uint64_t id;
        int32_t kind;
    } cases[] = {
        {~uint64_t{0}, Net::kChatChannelNone},         {kHigh | 0, Net::kChatChannelPending},
        {kHigh | 1, Net::kChatChannelBuiltIn},         {kHigh | 4, Net::kChatChannelBuiltIn},
        {kHigh | 5, Net::kChatChannelPending},         {kHigh | 99, Net::kChatChannelPending},
        {Lobby(3).ToUint64(), Net::kChatChannelLobby}, {clan.ToUint64(), Net::kChatChannelClan},
        {User(3).ToUint64(), Net::kChatChannelNone},   {0, Net::kChatChannelNone},
    };
    for (const auto& c : cases)
    {
        // Hex output keeps the two 32-bit halves of a failing id readable.
        EXPECT_EQ(Net::GetChatChannelKind(c.id), c.kind) << std::hex << c.id;
    }
}

// Only a number from 1 to 98 is split off. With 0, 99, a negative number or nothing after the dot,
// the whole text stays the name and the instance is 0. Digits are read from the front of the last
// part, so "x.5abc" gives "x" and 5, and "a.b.98" splits at the second dot.
TEST(SteamChatChannelNames, TheNumberAfterTheLastDotIsAnInstanceFrom1To98)
{
    const struct
    {
        const char* text;
        const char* name;
        int32_t instance;
    } cases[] = {
        {"General.5", "General", 5},
        {"General.99", "General.99", 0},
        {"General.0", "General.0", 0},
        {"a.b.98", "a.b", 98},
        {"General", "General", 0},
        {"General.", "General.", 0},
        {"x.5abc", "x", 5},
        {"x.-3", "x.-3", 0},
    };
    for (const auto& c : cases)
    {
        std::u16string name;
        // Starts at a value no case expects, so a 0 in the result must have been written by the
        // parser and not left over from the caller.
        int32_t instance = -7;
        Net::ParseChannelName(base::Utf8ToUtf16(c.text), name, instance);
        EXPECT_EQ(base::Utf16ToUtf8(name), c.name) << c.text;
        EXPECT_EQ(instance, c.instance) << c.text;
    }
    // Formatting is the way back: 5 is appended behind a dot, while 0 and the negative instance
    // add nothing.
    EXPECT_EQ(Net::FormatChannelName(u"General", 5), u"General.5");
    EXPECT_EQ(Net::FormatChannelName(u"General", 0), u"General");
    EXPECT_EQ(Net::FormatChannelName(u"#Match", -1), u"#Match");
}

class SteamChatServiceTest : public SteamChatFixture
{
};

TEST_F(SteamChatServiceTest, ChannelNamesAreShortPlainAndNotPublic)
{
    // The validity check depends on this list: "gENERAL" is refused only because it equals a
    // public name without regard to case. "Generals" passes, since whole names are compared. The
    // first entry also serves as the default name.
    service->SetPublicChannels({u"General", u"Trade"});
    EXPECT_EQ(service->GetDefaultChannelName(), u"General");
    const struct
    {
        std::u16string name;
        // The bounds the rows pin down: 63 characters pass and 64 do not. A dot is refused at the
        // front but allowed inside, as in "Cl.an". Letters outside ASCII are allowed; blanks,
        // control characters, slashes and markup characters are not.
        bool valid;
    } cases[] = {
        {std::u16string(63, u'a'), true},
        {std::u16string(64, u'a'), false},
        {u"", false},
        {u"#Clan", false},
        {u".Clan", false},
        {u"Cl.an", true},
        {u"Two words", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"a<b", false},
        {u"a&b", false},
        {u"tab\t", false},
        {u"bell\u0007", false},
        {u"gENERAL", false},
        {u"Generals", true},
        {u"W\u00e4chter", true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(service->IsValidChannelName(c.name), c.valid) << base::Utf16ToUtf8(c.name);
    }
    // With the list emptied there is no default name, and "general" becomes a valid name for a
    // user's channel again.
    service->SetPublicChannels({});
    EXPECT_TRUE(service->GetDefaultChannelName().empty());
    EXPECT_TRUE(service->IsValidChannelName(u"general"));
}

// Which built-in channel is current, whether its lines travel over the session, and its lobby.
TEST_F(SteamChatServiceTest, TheBuiltInChannelFollowsMatchPartyAndTeam)
{
    constexpr uint32_t kLobbyMatch = Net::AdvertisementInfo::kServiceLobby;
    constexpr uint32_t kLanMatch = Net::AdvertisementInfo::kServiceLocalNetwork;
    enum Party
    {
        kNoParty,
        kParty,
    };
    const struct
    {
        const char* what;
        bool inMatch;
        uint32_t serviceType;
        // 0 is a match still being set up, 1 a started one. With a party and a team, 0 makes #Team
        // current and 1 makes #Match current.
        uint32_t state;
        // When false, the match lists account 55 in place of the local one, so the local user is
        // not found among the players and has no team.
        bool localHasTeam;
        // False means a quick match is searching. The last row shows that this hides #Match even
        // though a started match is present.
        bool quickMatchIdle;
        Party party;
        uint64_t current;
        // A line travels either over the session or through a lobby: rows with true here have no
        // lobby in the next column.
        bool routed;
        uint64_t lobby;  // 0 none
    } cases[] = {
        {"nothing", false, kLobbyMatch, 0, true, true, kNoParty, SteamChatService::kNoChannel,
         false, 0},
        {"lobby match", true, kLobbyMatch, 0, true, true, kNoParty, SteamChatService::kMatchChannel,
         false, Lobby(900).ToUint64()},
        {"local-network match", true, kLanMatch, 0, true, true, kNoParty,
         SteamChatService::kMatchChannel, true, 0},
        {"party alone", false, kLobbyMatch, 0, true, true, kParty, SteamChatService::kPartyChannel,
         false, Lobby(800).ToUint64()},
        {"party in a set-up with a team", true, kLobbyMatch, 0, true, true, kParty,
         SteamChatService::kTeamChannel, true, 0},
        {"party in a set-up without a team", true, kLobbyMatch, 0, false, true, kParty,
         SteamChatService::kPartyChannel, false, Lobby(800).ToUint64()},
        {"party in a started match", true, kLobbyMatch, 1, true, true, kParty,
         SteamChatService::kMatchChannel, false, Lobby(900).ToUint64()},
        {"match while the quick match searches", true, kLobbyMatch, 1, true, false, kNoParty,
         SteamChatService::kNoChannel, false, 0},
    };
    for (const auto& c : cases)
    {
        InMatch(c.serviceType, c.state, {{c.localHasTeam ? kLocalAccount : 55, 1}, {7, 1}});
        // Written after InMatch, so that the row's own value is the one in force for rows that
        // describe a match but are not in one.
        neighbours.inMatch = c.inMatch;
        neighbours.quickMatchIdle = c.quickMatchIdle;
        neighbours.hasParty = c.party == kParty;
        neighbours.partyConnected = c.party == kParty;
        // Set in every row, also those without a party. A lobby id left behind must not make
        // #Party current; the two party flags have to be set as well.
        neighbours.partyLobby = Lobby(800).ToUint64();
        EXPECT_EQ(service->GetCurrentBuiltInChannel(), c.current) << c.what;
        EXPECT_EQ(service->IsSessionRoutedChannel(c.current), c.routed) << c.what;
        CSteamID lobby;
        // The return value says whether the channel has a lobby, and the id is compared only when
        // one is expected.
        EXPECT_EQ(service->GetChannelLobby(c.current, lobby), c.lobby != 0) << c.what;
        if (c.lobby != 0)
        {
            EXPECT_EQ(lobby.ToUint64(), c.lobby) << c.what;
        }
        // Party lines go through the party's lobby, so this holds in every row, whether or not
        // #Party is the current channel.
        EXPECT_FALSE(service->IsSessionRoutedChannel(SteamChatService::kPartyChannel)) << c.what;
    }
    // The ban state is not known without its job: #Banned is not shown.
    neighbours.inMatch = false;
    neighbours.hasParty = false;
    // -1 means unknown. Once the ban list has been read, the tests below see 0 for a user who is
    // not listed and 1 for one who is.
    EXPECT_EQ(service->GetRestrictedState(), -1);
    EXPECT_EQ(service->GetCurrentBuiltInChannel(), SteamChatService::kNoChannel);
}

TEST_F(SteamChatServiceTest, PartyChannelComesWithTheSecondMember)
{
    // The party is read from these neighbour fields. The events sent below only prompt the service
    // to look at them, so the fields must be changed before each event.
    neighbours.hasParty = true;
    neighbours.partyConnected = true;
    neighbours.partyLobby = Lobby(800).ToUint64();
    Net::PartyMemberInfo local;
    local.userID = user.id.ToUint64();
    neighbours.partyMembers = {local};
    service->OnPartyEvent(Net::HostPartyEvent(chattest::FakeNeighbours::kParty, {}, 0));
    // A party of one gets no channel, although it is connected and has a lobby.
    EXPECT_EQ(service->FindChannel(SteamChatService::kPartyChannel), nullptr);

    Net::PartyMemberInfo bob;
    bob.userID = User(7).ToUint64();
    neighbours.partyMembers.push_back(bob);
    // Another member's arrival is not the local user's: nothing is reconsidered.
    service->OnPartyEvent(Net::PartyMemberAddedEvent(chattest::FakeNeighbours::kParty, bob));
    // The list already holds two members here, so the missing channel shows that the event was
    // passed over, not that the count was too low.
    EXPECT_EQ(service->FindChannel(SteamChatService::kPartyChannel), nullptr);
    // The same two-member list as before, but now the event names the local user, and this makes
    // the service reconsider its built-in channel.
    service->OnPartyEvent(Net::PartyMemberAddedEvent(chattest::FakeNeighbours::kParty, local));
    const Net::SteamChatChannel* party = service->FindChannel(SteamChatService::kPartyChannel);
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->members, 2u);
    EXPECT_EQ(party->displayName, u"#Party");
    // The channel is entered in the chat's own records as well as in the service's list; the two
    // must agree.
    ASSERT_NE(chat.FindChannel(SteamChatService::kPartyChannel), nullptr);
    EXPECT_EQ(chat.FindChannel(SteamChatService::kPartyChannel)->channelType,
              Net::kChatInfoBuiltIn);

    // The party gone, the joined channel is left and dropped.
    Joined(SteamChatService::kPartyChannel);
    chattest::HeardEvents<Net::LeaveChannelEvent> left;
    // Only the connection is taken away. hasParty and the lobby id stay set, so losing the
    // connection is enough to end the channel.
    neighbours.partyConnected = false;
    service->OnPartyEvent(Net::DestroyPartyEvent(chattest::FakeNeighbours::kParty));
    EXPECT_EQ(service->FindChannel(SteamChatService::kPartyChannel), nullptr);
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_EQ(left.events[0].channelID, SteamChatService::kPartyChannel);
    EXPECT_EQ(left.events[0].succeeded, 1);
}

// A user whose ban state is not known to be clean keeps named channels and loses numbered
// ones; the public channels wait for a known state.
TEST_F(SteamChatServiceTest, ARestrictedUserLeavesNumberedChannelsAndKeepsNamedOnes)
{
    // The ban list is not settled in this test, so the ban state stays unknown. This is why the
    // refresh below adds no pending "General" channel.
    service->SetPublicChannels({u"General"});
    // Three lobbies: a numbered one and a named one (instance 0) that the user is in, and a
    // numbered one he is not in. They separate being dropped from being left.
    const CSteamID numbered = ChatLobby(10, "General", 2, true);
    const CSteamID named = ChatLobby(11, "Veterans", 0, true);
    const CSteamID stranger = ChatLobby(12, "Other", 1, false);
    int32_t instance = -1;
    ASSERT_TRUE(service->AddLobbyChannel(numbered, instance));
    // A lobby that is new to the list reports 0, although this one has instance 2. Adding the same
    // lobby again below reports the 2.
    EXPECT_EQ(instance, 0);
    ASSERT_TRUE(service->AddLobbyChannel(named, instance));
    ASSERT_TRUE(service->AddLobbyChannel(stranger, instance));
    ASSERT_TRUE(service->AddLobbyChannel(numbered, instance));
    EXPECT_EQ(instance, 2);
    // Only a lobby id is taken; a user id is refused.
    EXPECT_FALSE(service->AddLobbyChannel(User(3), instance));
    Joined(numbered.ToUint64());
    Joined(named.ToUint64());

    chattest::HeardEvents<Net::LeaveChannelEvent> left;
    // Starts a search round in which no lobby is added again. The joined named channel survives
    // the refresh all the same.
    service->ClearSeenFlags();
    // Begins with one blank entry. The list holds one entry after the refresh too, and that is
    // "Veterans", so old contents are replaced and not appended to.
    std::vector<Net::ChatChannelEntry> entry{{}};
    SteamChatService::ConsolidationJoins joins;
    service->RefreshChannelList(entry, joins);

    EXPECT_EQ(service->FindChannel(numbered.ToUint64()), nullptr);
    EXPECT_EQ(service->FindChannel(stranger.ToUint64()), nullptr);
    ASSERT_NE(service->FindChannel(named.ToUint64()), nullptr);
    // Only the lobby the user was in is left at Steam. The stranger's lobby disappears from the
    // list without a leave call and without a leave event.
    EXPECT_EQ(lobbies.left, std::vector<CSteamID>{numbered});
    EXPECT_FALSE(steam->IsKnownLobby(numbered));
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_EQ(left.events[0].channelID, numbered.ToUint64());
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_EQ(entry[0].channelID, named.ToUint64());
    EXPECT_EQ(entry[0].name, u"Veterans");
    EXPECT_EQ(entry[0].channelType, Net::kChatInfoNamed);
    EXPECT_TRUE(entry[0].joined);
    // The two are User(7) and the local user, the members the fixture gives a joined lobby.
    EXPECT_EQ(entry[0].memberCount, 2);
}

// Known to be clean, the user keeps numbered channels and gets a pending channel for each
// public name without a lobby; a banned user sees #Banned.
TEST_F(SteamChatServiceTest, ACleanUserKeepsNumberedChannelsAndGetsThePublicOnes)
{
    // Must come before the refresh. With the state still unknown, the numbered channel would be
    // dropped and no public channel offered, as in the test before this one.
    ASSERT_EQ(SettleBanList(), 0);
    service->SetPublicChannels({u"General", u"Trade"});
    const CSteamID general = ChatLobby(10, "General", 2, true);
    int32_t instance = 0;
    service->AddLobbyChannel(general, instance);
    std::vector<Net::ChatChannelEntry> entry;
    SteamChatService::ConsolidationJoins joins;
    // A search that finds `found`, then the refresh.
    const auto refresh = [&](std::vector<CSteamID> found)
    {
        // The order matters: clearing the flags after the lobbies were added would make the
        // refresh take them for lobbies the search did not find.
        service->ClearSeenFlags();
        for (const CSteamID lobby : found)
        {
            service->AddLobbyChannel(lobby, instance);
        }
        service->RefreshChannelList(entry, joins);
        std::vector<std::string> names;
        for (const Net::ChatChannelEntry& channel : entry)
        {
            // Each entry becomes "name:type", so one comparison covers order, names and types.
            // Here 1 is a numbered channel and 4 a built-in one.
            names.push_back(base::Utf16ToUtf8(channel.name) + ":" +
                            std::to_string(channel.channelType));
        }
        return names;
    };
    EXPECT_EQ(refresh({general}), (std::vector<std::string>{"General.2:1", "Trade.1:1"}));
    ASSERT_NE(service->FindChannel(SteamChatService::kFirstPendingChannel), nullptr);
    // The first pending id is in use by "Trade", so the next free one is offered.
    EXPECT_EQ(service->NewPendingChannelID(), SteamChatService::kFirstPendingChannel + 1);
    EXPECT_TRUE(lobbies.left.empty());

    // A lobby of the public name appears: the pending channel goes at the next refresh.
    const CSteamID trade = ChatLobby(11, "trade", 1, false);
    // The lobby is called "trade" in lower case and the user is not in it, yet it counts as the
    // lobby of "Trade": public names are matched without regard to case.
    EXPECT_EQ(refresh({general, trade}), (std::vector<std::string>{"General.2:1", "trade.1:1"}));
    EXPECT_EQ(service->FindChannel(SteamChatService::kFirstPendingChannel), nullptr);

    // Banned: numbered channels are left, and #Banned is the built-in channel.
    boards.banned = {kLocalAccount};
    chattest::HeardEvents<Net::BanStateChangedEvent> states;
    // Runs the ban list again so that it picks up the changed boards. The state goes from 0 to 1,
    // which is told in exactly one event.
    ASSERT_EQ(SettleBanList(), 1);
    ASSERT_EQ(states.events.size(), 1u);
    EXPECT_TRUE(states.events[0].restricted);
    EXPECT_EQ(service->GetCurrentBuiltInChannel(), SteamChatService::kBannedChannel);
    // #Banned counts as session routed although there is no match.
    EXPECT_TRUE(service->IsSessionRoutedChannel(SteamChatService::kBannedChannel));
    // A banned user is offered no public channels either. The trade lobby goes without a leave
    // call, since he was never in it, so only the general lobby shows up as left.
    EXPECT_EQ(refresh({}), (std::vector<std::string>{"#Banned:4"}));
    EXPECT_EQ(lobbies.left, std::vector<CSteamID>{general});
}

// Steam gone: every lobby channel is left and dropped; built-in channels stay.
TEST_F(SteamChatServiceTest, LeavingAllLobbyChannelsKeepsTheBuiltInOnes)
{
    neighbours.hasParty = true;
    neighbours.partyConnected = true;
    // Two blank members will do, since the channel's appearance depends on how many there are.
    neighbours.partyMembers.resize(2);
    service->OnPartyEvent(Net::HostPartyEvent(chattest::FakeNeighbours::kParty, {}, 0));
    const CSteamID joined = ChatLobby(10, "Veterans", 0, true);
    const CSteamID listed = ChatLobby(11, "Other", 3, false);
    int32_t instance = 0;
    service->AddLobbyChannel(joined, instance);
    service->AddLobbyChannel(listed, instance);
    // Records the join in the chat, which is what later gives this channel its leave event. The
    // listed lobby has no such record and is dropped without one.
    Joined(joined.ToUint64());
    chattest::HeardEvents<Net::LeaveChannelEvent> left;
    service->LeaveAllLobbyChannels();
    ASSERT_EQ(service->GetChannels().size(), 1u);
    EXPECT_EQ(service->GetChannels()[0].id, SteamChatService::kPartyChannel);
    EXPECT_EQ(lobbies.left, std::vector<CSteamID>{joined});
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_EQ(left.events[0].channelID, joined.ToUint64());
    EXPECT_EQ(chat.FindChannel(joined.ToUint64()), nullptr);
}

// A lobby the local user made: it takes the pending channel's place, and its owner writes its
// data, again when its member count changes.
TEST_F(SteamChatServiceTest, ARegisteredLobbyReplacesItsPendingChannelAndWritesItsData)
{
    // The pending channel this test starts from is only created for a user known to be clean.
    ASSERT_EQ(SettleBanList(), 0);
    service->SetPublicChannels({u"General"});
    std::vector<Net::ChatChannelEntry> entry;
    SteamChatService::ConsolidationJoins joins;
    service->RefreshChannelList(entry, joins);
    ASSERT_NE(service->FindChannel(SteamChatService::kFirstPendingChannel), nullptr);

    const CSteamID made = ChatLobby(40, "", 0, true, user.id);
    // Empties the data the fixture gave the lobby, and the next line discards the calls logged so
    // far. What Take returns later is then the work of RegisterLobby alone.
    lobbies.Add(made).data.clear();
    lobbies.Take();
    Net::ChatLobbyRecord record;
    record.id = made.ToUint64();
    record.name = u"General";
    record.instance = 1;
    // A record left at its defaults is refused.
    EXPECT_FALSE(service->RegisterLobby(Net::ChatLobbyRecord{}));
    ASSERT_TRUE(service->RegisterLobby(record));
    // Name and instance of the record match the pending "General.1", so the real lobby takes its
    // place and the public name is not listed twice.
    EXPECT_EQ(service->FindChannel(SteamChatService::kFirstPendingChannel), nullptr);
    const Net::SteamChatChannel* channel = service->FindChannel(made.ToUint64());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->displayName, u"General.1");
    EXPECT_EQ(channel->members, 1u);
    // The owner writes all five values, including a clan of 0 for a channel without one. No key is
    // written, because the instance is not 0.
    EXPECT_EQ(lobbies.Take(),
              (std::vector<std::string>{"set type=chat", "set name=General", "set instance=1",
                                        "set members=1", "set clan=0"}));
    ASSERT_NE(chat.FindChannel(made.ToUint64()), nullptr);
    EXPECT_EQ(chat.FindChannel(SteamChatService::kFirstPendingChannel), nullptr);

    // A second member: the count is rewritten, the rest stays. A named channel also has its key.
    lobbies.Add(made).members.push_back(User(7));
    // Brings the changed member list into the Steam service's known lobby first, so that the count
    // refreshed next is the new one.
    steam->UpdateKnownLobby(made);
    service->RefreshMemberCounts();
    EXPECT_EQ(service->FindChannel(made.ToUint64())->members, 2u);
    EXPECT_EQ(lobbies.Take(), std::vector<std::string>{"set members=2"});
    const CSteamID named = ChatLobby(41, "", 0, true, user.id);
    lobbies.Take();
    // The record is reused with a new id, a new name and instance 0, which makes it a named
    // channel.
    record.id = named.ToUint64();
    record.name = u"Vetérans";
    record.instance = 0;
    ASSERT_TRUE(service->RegisterLobby(record));
    // The key is the name in upper case, and the accented letter is converted too, so this is more
    // than an ASCII conversion.
    EXPECT_EQ(lobbies.Add(named).data["key"], "VETÉRANS");
}

// Members of a lobby channel follow the lobby; a join lists them with their persona names.
TEST_F(SteamChatServiceTest, LobbyMembersFollowTheLobby)
{
    friends.names[User(7).ToUint64()] = "Seven";
    friends.names[User(8).ToUint64()] = "Eight";
    const CSteamID lobby = ChatLobby(10, "Veterans", 0, true);
    int32_t instance = 0;
    service->AddLobbyChannel(lobby, instance);
    std::vector<Net::ChatMember> members;
    service->BuildChannelMembers(lobby.ToUint64(), members);
    EXPECT_EQ(members, (std::vector<Net::ChatMember>{{User(7).ToUint64(), u"Seven"},
                                                     {user.id.ToUint64(), u"Local"}}));
    // The chat's record starts from this list. The later change is measured against it.
    Joined(lobby.ToUint64(), members);

    chattest::HeardEvents<Net::UserJoinedChannelEvent> joined;
    chattest::HeardEvents<Net::UserLeftChannelEvent> left;
    // User(7) goes and User(8) comes in a single step. The local user is in both lists, so exactly
    // one leave and one join are expected and none for him.
    lobbies.Add(lobby).members = {user.id, User(8)};
    steam->UpdateKnownLobby(lobby);
    service->OnLobbyMembersChanged(lobby.ToUint64());
    ASSERT_EQ(left.events.size(), 1u);
    EXPECT_EQ(left.events[0].userID, User(7).ToUint64());
    EXPECT_EQ(left.events[0].reason, SteamChatService::kLeftChannel);
    ASSERT_EQ(joined.events.size(), 1u);
    EXPECT_EQ(joined.events[0].userName, u"Eight");
    EXPECT_TRUE(chat.IsUserInChannel(lobby.ToUint64(), User(8).ToUint64()));

    // #Banned lists the local user alone, with the account id when asked to show it.
    boards.banned = {kLocalAccount};
    ASSERT_EQ(SettleBanList(), 1);
    // With this set, the account id is put before the persona name: account 100 gives "100 Local".
    neighbours.showSteamIDs = true;
    service->BuildChannelMembers(SteamChatService::kBannedChannel, members);
    EXPECT_EQ(members, (std::vector<Net::ChatMember>{{user.id.ToUint64(), u"100 Local"}}));
}

TEST_F(SteamChatServiceTest, SortingGoesByTypeNameWithoutCaseThenInstance)
{
    const CSteamID five = ChatLobby(20, "beta", 5, false);
    const CSteamID ten = ChatLobby(21, "Beta", 10, false);
    int32_t instance = 0;
    // Only these two lobbies are channels of the service. The other ids in the list below were
    // never added to it, and they have to sort along with them.
    service->AddLobbyChannel(five, instance);
    service->AddLobbyChannel(ten, instance);
    std::vector<Net::ChatChannelEntry> channels = {
        {ten.ToUint64(), 1, u"Beta.10", false, 0},
        {kHigh | 9, 1, u"alpha.2", false, 0},
        {SteamChatService::kMatchChannel, 4, u"#Match", false, 0},
        {five.ToUint64(), 1, u"beta.5", false, 0},
        {kHigh | 8, 1, u"Alpha.1", false, 0},
        {kHigh | 7, 3, u"Named", false, 0},
    };
    service->SortChannels(channels);
    std::vector<std::string> names;
    for (const Net::ChatChannelEntry& entry : channels)
    {
        names.push_back(base::Utf16ToUtf8(entry.name));
    }
    // Type goes first: 1, then 3 for "Named", then 4 for "#Match". Within type 1 case is ignored,
    // and instances compare as numbers, so "beta.5" precedes "Beta.10", where a comparison as text
    // would put the 10 first.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha.1", "alpha.2", "beta.5", "Beta.10", "Named",
                                               "#Match"}));
}

// Players of a local-network match come and go in #Match and #Team; #Team follows the team.
TEST_F(SteamChatServiceTest, MatchPlayersJoinAndLeaveTheSessionChannels)
{
    neighbours.hasParty = true;
    neighbours.partyConnected = true;
    // Accounts 100 and 7 are on team 1 and account 8 is on team 2. With the party and a match
    // still in set-up, #Team is current and counts two members.
    InMatch(Net::AdvertisementInfo::kServiceLocalNetwork, 0, {{kLocalAccount, 1}, {7, 1}, {8, 2}});
    ASSERT_EQ(service->GetCurrentBuiltInChannel(), SteamChatService::kTeamChannel);
    service->OnMatchEvent(Net::MatchInfoUpdatedEvent(neighbours.match, neighbours.match));
    ASSERT_NE(service->FindChannel(SteamChatService::kTeamChannel), nullptr);
    EXPECT_EQ(service->FindChannel(SteamChatService::kTeamChannel)->members, 2u);
    // The chat is given a wrong member list on purpose: only the opponent. The update must then
    // remove User(8) and add both team mates, which makes one leave event and two joins.
    Joined(SteamChatService::kTeamChannel, {{User(8).ToUint64(), u"P8"}});

    chattest::HeardEvents<Net::UserJoinedChannelEvent> joined;
    chattest::HeardEvents<Net::UserLeftChannelEvent> leftTeam;
    service->UpdateTeamMembers();
    EXPECT_TRUE(chat.IsUserInChannel(SteamChatService::kTeamChannel, User(7).ToUint64()));
    EXPECT_TRUE(chat.IsUserInChannel(SteamChatService::kTeamChannel, user.id.ToUint64()));
    EXPECT_FALSE(chat.IsUserInChannel(SteamChatService::kTeamChannel, User(8).ToUint64()));
    ASSERT_EQ(leftTeam.events.size(), 1u);
    EXPECT_EQ(leftTeam.events[0].reason, SteamChatService::kLeftTeam);
    EXPECT_EQ(joined.events.size(), 2u);

    // A newcomer joins #Team (session routed); a player who left is gone with reason 1, one
    // who dropped with reason 2.
    Net::MatchPlayerInfo newcomer;
    newcomer.userID = User(9).ToUint64();
    newcomer.name = u"Nine";
    // The match's player list is not changed here, so the newcomer is taken from the event itself,
    // including the name "Nine".
    service->OnMatchEvent(Net::AddPlayerEvent(newcomer));
    EXPECT_TRUE(chat.IsUserInChannel(SteamChatService::kTeamChannel, User(9).ToUint64()));
    ASSERT_EQ(joined.events.size(), 3u);
    EXPECT_EQ(joined.events[2].userName, u"Nine");
    const struct
    {
        uint32_t account;
        int32_t kind;
        int32_t reason;
    } departures[] = {{9, Net::MemberRemovedInfo::kReasonLeft, SteamChatService::kLeftChannel},
                      {7, Net::MemberRemovedInfo::kReasonKicked, SteamChatService::kLeftDropped}};
    for (const auto& d : departures)
    {
        Net::DepartedPlayerInfo departed;
        departed.userID = User(d.account).ToUint64();
        departed.reasonKind = d.kind;
        service->OnMatchEvent(Net::RemovePlayerEvent(departed));
        EXPECT_FALSE(chat.IsUserInChannel(SteamChatService::kTeamChannel, departed.userID));
        // Looks at the newest event only, as the listener also holds the earlier leave of User(8).
        EXPECT_EQ(leftTeam.events.back().reason, d.reason);
    }
}

// Steam answers the number of players online as the test completes the calls.
class PlayerStats : public SteamKit::OfflineUserStats
{
public:
    // Keeps a reference to the results object, which therefore has to outlive this one.
    explicit PlayerStats(SteamKit::CallResults& calls) : m_calls(calls) {}
    SteamAPICall_t GetNumberOfCurrentPlayers() override
    {
        ++requests;
        // Only opens the call and remembers its handle. The reply waits for Answer, so a test can
        // look at the service while the request is still out.
        pending = m_calls.Begin(NumberOfCurrentPlayers_t::k_iCallback);
        return pending;
    }
    // Answers the latest request, so one must have been made. There are two ways to fail: the call
    // itself fails at Steam, or it completes with a success byte of 0.
    void Answer(bool failed, uint8_t success, int32_t players)
    {
        if (failed)
        {
            m_calls.Fail(pending, k_ESteamAPICallFailureNetworkFailure);
            return;
        }
        NumberOfCurrentPlayers_t result;
        result.m_bSuccess = success;
        result.m_cPlayers = players;
        m_calls.Complete(pending, &result, sizeof(result));
    }

    SteamAPICall_t pending = k_uAPICallInvalid;
    int requests = 0;

private:
    SteamKit::CallResults& m_calls;
};

TEST_F(SteamChatServiceTest, ThePlayerCountIsToldOnlyWhenItChanges)
{
    PlayerStats stats(utils.results);
    // The pointer is global and the object local to this test, which is why it is set back to null
    // at the end.
    SteamKit::SetUserStatsForTesting(&stats);
    chattest::HeardEvents<Net::UpdateNumberOfPlayersEvent> heard;
    int64_t count = -1;
    // With no answer yet the call returns false and still writes the count: the -1 becomes 0.
    EXPECT_FALSE(service->GetNumberOfPlayers(count));
    EXPECT_EQ(count, 0);
    // Not asked before the log-on, when the request could not go out.
    user.loggedOn = false;
    permanent.Step(false);
    EXPECT_EQ(stats.requests, 0);
    user.loggedOn = true;

    const struct
    {
        bool failed;
        uint8_t success;
        int32_t players;
        // A running total, not a number per answer. The second 3 adds nothing, the first failure
        // adds one event, the second failure adds none, and the 5 brings the total to 3.
        size_t events;  // heard after the answer
        bool known;
        int64_t count;
    } answers[] = {
        {false, 1, 3, 1, true, 3},  {false, 1, 3, 1, true, 3}, {true, 0, 0, 2, false, 0},
        {false, 0, 9, 2, false, 0}, {false, 1, 5, 3, true, 5},
    };
    for (const auto& a : answers)
    {
        permanent.Step(false);  // asks
        // The pointer difference is the row's index, so row 0 expects one request, row 1 two, and
        // so on: exactly one per row.
        ASSERT_EQ(stats.requests, static_cast<int>(&a - answers) + 1);
        stats.Answer(a.failed, a.success, a.players);
        permanent.Step(false);  // hears
        EXPECT_EQ(heard.events.size(), a.events);
        EXPECT_EQ(service->GetNumberOfPlayers(count), a.known);
        EXPECT_EQ(count, a.count);
        // The size check above does not stop the test when it fails, so this keeps back() from
        // being called on an empty list.
        if (!heard.events.empty())
        {
            EXPECT_EQ(heard.events.back().count, a.count);
            EXPECT_EQ(heard.events.back().succeeded, a.known ? 1 : 0);
        }
        permanent.Step(false);
        clock.seconds += 59;
        permanent.Step(false);
        EXPECT_EQ(stats.requests, static_cast<int>(&a - answers) + 1);  // not a minute yet
        // Completes the 60 seconds. The next request is out by the time the following row has made
        // its first Step.
        clock.seconds += 1;
        permanent.Step(false);
    }
    // Not asked while the local user plays a started match.
    InMatch(Net::AdvertisementInfo::kServiceLobby, 1, {{kLocalAccount, 1}});
    // Taken here rather than assumed, because the Step at the end of the loop came after the full
    // minute. Only the Step made during the match is judged.
    const int before = stats.requests;
    permanent.Step(false);
    EXPECT_EQ(stats.requests, before);
    SteamKit::SetUserStatsForTesting(nullptr);
}
}  // namespace
