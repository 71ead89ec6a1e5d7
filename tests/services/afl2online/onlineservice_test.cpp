#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kits/steam/steamid.h"
#include "services/afl2online/inprocessservice.h"
#include "services/afl2online/namefolding.h"
#include "services/afl2online/onlineservice.h"
#include "services/afl2online/rawclient.h"

namespace
{
using namespace onlinetest;

uint64_t UserId(uint32_t account)
{
    return CSteamID(account, 1, CSteamID::kAccountTypeIndividual, CSteamID::kUniversePublic)
        .ToUint64();
}

class OnlineServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_service.Start(error)) << error;
    }
    // A client logged in as `name`.
    void LogIn(RawClient& client, const std::string& name, uint32_t appId = 4040)
    {
        ASSERT_TRUE(client.Connect(m_service.Port()));
        const std::optional<HelloAnswer> hello = client.Login(name, appId);
        ASSERT_TRUE(hello.has_value()) << name;
        ASSERT_EQ(hello->result, CallResult::OK) << name;
    }

    InProcessService m_service;
};

TEST(OnlineListenAddressTest, OnlyLoopbackAddressesAreTaken)
{
    struct Case
    {
        const char* text;
        bool accepted;
        uint16_t port;
    };
    const Case cases[] = {
        {"127.0.0.1:0", true, 0},      {"127.8.9.10:41873", true, 41873},
        {"10.0.0.1:80", false, 0},     {"0.0.0.0:0", false, 0},
        {"128.0.0.1:1", false, 0},     {"127.0.0.1", false, 0},
        {"127.0.0.1:65536", false, 0}, {"127.0.0.1:-1", false, 0},
        {"localhost:80", false, 0},    {"127.0.0.1:80x", false, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t address = 0;
        uint16_t port = 1;
        std::string error;
        EXPECT_EQ(Afl2Online::ParseListenAddress(c.text, address, port, error), c.accepted)
            << c.text;
        EXPECT_EQ(error.empty(), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(OnlineNameFoldingTest, CapitalsAreLoweredAndBadUtf8Refused)
{
    struct Case
    {
        const char* text;
        const char* folded;  // nullptr: refused
    };
    const Case cases[] = {
        {"Saves/Profile.DAT", "saves/profile.dat"},
        {"\xC3\x84\xC3\x96\xC3\x9C\xC3\x97", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x97"},  // ×  kept
        {"\xC4\x80\xC4\xB9\xC5\xB8\xC5\xBD", "\xC4\x81\xC4\xBA\xC3\xBF\xC5\xBE"},  // Ā Ĺ Ÿ Ž
        {"\xC4\xB0", "\xC4\xB0"},  // İ has no one-letter small form: kept
        {"\xCE\xA3\xD0\x96\xD0\x81", "\xCF\x83\xD0\xB6\xD1\x91"},  // Σ Ж Ё
        {"\xE6\x97\xA5\xF0\x9F\x99\x82", "\xE6\x97\xA5\xF0\x9F\x99\x82"},
        {"", ""},
        {"bad\xFF", nullptr},
        {"\xC0\x80", nullptr},      // overlong
        {"\xED\xA0\x80", nullptr},  // a surrogate
        {"cut\xE6\x97", nullptr},
    };
    for (const Case& c : cases)
    {
        const std::optional<std::string> folded = Afl2Online::FoldName(c.text);
        ASSERT_EQ(folded.has_value(), c.folded != nullptr) << c.text;
        if (folded)
        {
            EXPECT_EQ(*folded, c.folded) << c.text;
        }
    }
}

TEST_F(OnlineServiceTest, HelloLogsInAKnownUserAndCallsBeforeItAreRefused)
{
    RawClient client;
    ASSERT_TRUE(client.Connect(m_service.Port()));
    EXPECT_EQ(client.ErrorOf(client.Send(FrameKind::GetFriends, GetFriendsRequest{})),
              FrameError::NotLoggedIn);

    const std::optional<HelloAnswer> unknown = client.Login("mallory");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->result, CallResult::AccountNotFound);
    EXPECT_EQ(unknown->steamId, 0u);

    // Names are matched without regard to case.
    const std::optional<HelloAnswer> hello = client.Login("ALICE");
    ASSERT_TRUE(hello.has_value());
    EXPECT_EQ(hello->result, CallResult::OK);
    EXPECT_EQ(hello->steamId, UserId(1));
    EXPECT_TRUE(CSteamID(hello->steamId).IsValid());
    EXPECT_EQ(hello->personaName, "Alice");
    EXPECT_EQ(hello->country, "DE");
    EXPECT_EQ(hello->region, "eu");
    EXPECT_EQ(hello->serverTime, 1'800'000'000u);

    // A second Hello on the same connection is refused.
    EXPECT_EQ(client.ErrorOf(client.Send(FrameKind::Hello, HelloRequest{"bob", 1})),
              FrameError::UnexpectedKind);
}

TEST_F(OnlineServiceTest, FriendsListRelationshipsPresenceAndClans)
{
    RawClient alice;
    RawClient bob;
    RawClient carol;
    LogIn(alice, "alice", 4040);
    LogIn(bob, "bob", 4040);
    LogIn(carol, "carol", 9999);

    // Bob coming online reaches alice, his friend, with the game he runs.
    const std::optional<PersonaChangedNotice> online = alice.NextNotice<PersonaChangedNotice>();
    ASSERT_TRUE(online.has_value());
    EXPECT_EQ(online->userId, UserId(2));
    EXPECT_NE(online->changeFlags & kPersonaChangeComeOnline, 0u);
    EXPECT_EQ(online->personaState, kPersonaOnline);
    EXPECT_EQ(online->appId, 4040u);
    EXPECT_EQ(online->relationship, Relationship::Friend);

    const std::optional<GetFriendsAnswer> friends =
        alice.Call<GetFriendsAnswer>(FrameKind::GetFriends, GetFriendsRequest{});
    ASSERT_TRUE(friends.has_value());
    struct Expected
    {
        uint64_t id;
        Relationship relationship;
        uint32_t state;
        uint32_t appId;
        const char* name;
    };
    const Expected expected[] = {
        {UserId(2), Relationship::Friend, kPersonaOnline, 4040, "Bob"},
        {UserId(3), Relationship::RequestRecipient, kPersonaOnline, 9999, "Carol"},
        {UserId(5), Relationship::Blocked, kPersonaOffline, 0, "Erin"},
    };
    ASSERT_EQ(friends->friends.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const FriendEntry& entry = friends->friends[i];
        EXPECT_EQ(entry.id, expected[i].id) << i;
        EXPECT_EQ(entry.relationship, expected[i].relationship) << i;
        EXPECT_EQ(entry.personaState, expected[i].state) << i;
        EXPECT_EQ(entry.appId, expected[i].appId) << i;
        EXPECT_EQ(entry.personaName, expected[i].name) << i;
    }
    ASSERT_EQ(friends->clans.size(), 1u);
    EXPECT_EQ(friends->clans[0].id, CSteamID(7, 0, CSteamID::kAccountTypeClan, 1).ToUint64());
    EXPECT_EQ(friends->clans[0].name, "Ash Wardens");
    EXPECT_EQ(friends->clans[0].tag, "AW");
    EXPECT_EQ(friends->clans[0].rank, 5u);  // alice's own rank in the clan

    // Carol sees her own request the other way round; erin's block is alice's alone.
    const std::optional<GetFriendsAnswer> carols =
        carol.Call<GetFriendsAnswer>(FrameKind::GetFriends, GetFriendsRequest{});
    ASSERT_TRUE(carols.has_value());
    ASSERT_EQ(carols->friends.size(), 1u);
    EXPECT_EQ(carols->friends[0].relationship, Relationship::RequestInitiator);
    EXPECT_TRUE(carols->clans.empty());

    // Any user's persona name; an id of no user.
    const auto info = bob.Call<RequestUserInformationAnswer>(
        FrameKind::RequestUserInformation, RequestUserInformationRequest{UserId(4)});
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->found);
    EXPECT_EQ(info->personaName, "Dave");
    const auto nobody = bob.Call<RequestUserInformationAnswer>(
        FrameKind::RequestUserInformation, RequestUserInformationRequest{UserId(99)});
    ASSERT_TRUE(nobody.has_value());
    EXPECT_FALSE(nobody->found);

    // Rich presence is bounded.
    SetPresenceRequest presence;
    for (size_t i = 0; i < kMaxPresenceKeys; ++i)
    {
        presence.entries.push_back({"key" + std::to_string(i), "v"});
    }
    auto result = bob.Call<ResultAnswer>(FrameKind::SetPresence, presence);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->result, CallResult::OK);
    result = bob.Call<ResultAnswer>(FrameKind::SetPresence, SetPresenceRequest{{{"more", "v"}}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->result, CallResult::LimitExceeded);

    // Bob going away reaches alice as offline.
    alice.DropNotices();
    bob.Close();
    const std::optional<PersonaChangedNotice> offline = alice.NextNotice<PersonaChangedNotice>();
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(offline->userId, UserId(2));
    EXPECT_NE(offline->changeFlags & kPersonaChangeGoneOffline, 0u);
    EXPECT_EQ(offline->personaState, kPersonaOffline);
    EXPECT_EQ(offline->appId, 0u);

    // Changes reach whoever lists the user, as what it is to them: alice blocks erin.
    RawClient erin;
    LogIn(erin, "erin");
    const std::optional<PersonaChangedNotice> blocked = alice.NextNotice<PersonaChangedNotice>();
    ASSERT_TRUE(blocked.has_value());
    EXPECT_EQ(blocked->userId, UserId(5));
    EXPECT_EQ(blocked->relationship, Relationship::Blocked);
}

TEST_F(OnlineServiceTest, ASecondLoginDropsTheFirstConnection)
{
    RawClient first;
    RawClient second;
    LogIn(first, "alice");
    const auto lobby =
        first.Call<LobbyAnswer>(FrameKind::CreateLobby, CreateLobbyRequest{LobbyType::Public, 4});
    ASSERT_TRUE(lobby.has_value());
    LogIn(second, "alice");

    const std::optional<LoggedInElsewhereNotice> notice =
        first.NextNotice<LoggedInElsewhereNotice>();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->result, kResultLoggedInElsewhere);
    EXPECT_TRUE(first.WaitClosed());

    // The first connection's lobby went with it; the second one works.
    const auto data = second.Call<RequestLobbyDataAnswer>(FrameKind::RequestLobbyData,
                                                          LobbyRequest{lobby->lobby.id});
    ASSERT_TRUE(data.has_value());
    EXPECT_FALSE(data->found);
}

TEST_F(OnlineServiceTest, BadFramesAreAnsweredChangeNothingAndTheThirdCloses)
{
    RawClient alice;
    LogIn(alice, "alice");
    auto created =
        alice.Call<LobbyAnswer>(FrameKind::CreateLobby, CreateLobbyRequest{LobbyType::Public, 4});
    ASSERT_TRUE(created.has_value());
    const uint64_t lobbyId = created->lobby.id;

    // A SetLobbyData body cut short: refused, the data stays as it was.
    std::vector<uint8_t> body;
    WriteBody(body, SetLobbyDataRequest{lobbyId, "mode", "duel"});
    body.pop_back();
    EXPECT_EQ(alice.ErrorOf(alice.SendCall(FrameKind::SetLobbyData, body)), FrameError::BadBody);
    const auto data =
        alice.Call<RequestLobbyDataAnswer>(FrameKind::RequestLobbyData, LobbyRequest{lobbyId});
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->lobby.data.empty());

    // An unknown kind, then a notice sent to the service: the third bad frame closes.
    std::vector<uint8_t> unknown = {10, 0, 0, 0, 0x99, 0x01, 7, 0, 0, 0};
    alice.SendRaw(unknown);
    EXPECT_EQ(alice.ErrorOf(7), FrameError::UnknownKind);
    std::vector<uint8_t> notice;
    WriteBody(notice, LobbyInviteNotice{lobbyId, 1});
    std::vector<uint8_t> frame;
    WriteFrame(frame, FrameKind::Notice, 8, notice);
    alice.SendRaw(frame);
    EXPECT_EQ(alice.ErrorOf(8), FrameError::UnexpectedKind);
    EXPECT_TRUE(alice.WaitClosed());

    // Its user was logged off: its lobby is gone.
    RawClient bob;
    LogIn(bob, "bob");
    const auto gone =
        bob.Call<RequestLobbyDataAnswer>(FrameKind::RequestLobbyData, LobbyRequest{lobbyId});
    ASSERT_TRUE(gone.has_value());
    EXPECT_FALSE(gone->found);

    // A length over the limit closes at once.
    RawClient carol;
    LogIn(carol, "carol");
    carol.SendRaw({0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x01, 9, 0, 0, 0});
    EXPECT_EQ(carol.ErrorOf(0), FrameError::LengthTooLong);
    EXPECT_TRUE(carol.WaitClosed());
}

TEST_F(OnlineServiceTest, HeartbeatsKeepAConnectionAndSilenceDropsIt)
{
    RawClient alice;
    RawClient bob;
    LogIn(alice, "alice");
    LogIn(bob, "bob");
    ASSERT_TRUE(alice.Sync());
    alice.DropNotices();
    for (int second = 1; second <= 6; ++second)
    {
        m_service.Clock().Advance(1000);
        alice.Heartbeat();
        ASSERT_TRUE(alice.Sync()) << second;
    }
    // Bob said nothing for 6 s: dropped and logged off.
    EXPECT_TRUE(bob.WaitClosed());
    const std::optional<PersonaChangedNotice> offline = alice.NextNotice<PersonaChangedNotice>();
    ASSERT_TRUE(offline.has_value());
    EXPECT_EQ(offline->userId, UserId(2));
    EXPECT_EQ(offline->personaState, kPersonaOffline);
    EXPECT_TRUE(alice.Sync());
}
}  // namespace
