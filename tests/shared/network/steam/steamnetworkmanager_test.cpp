/*
 * Runs the whole network manager over fake Steam interfaces and checks which services it is built
 * with and how Steam state reaches accounts, ratings, names, invitations and parties. A test
 * prepares the fakes, calls SteamAPI_Init if it wants a client, and only then creates the manager,
 * because the services are picked at creation. After that the tests alter the fakes or post
 * callbacks and call Update, which carries the change through the services to caches and
 * listeners. The manager and the installed factories are process-wide state, so they have to be
 * undone before the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "fakematchmaking.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamuserstats.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/partyfactory.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steamloginservice.h"
#include "shared/network/steam/steammatchservice.h"
#include "shared/network/steam/steampartyservice.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"

namespace
{
// The network manager with the Steam service set's builder installed.
class SteamNetworkManagerTest : public steamtest::SteamFixture
{
protected:
    // Leaves SteamAPI_Init to the tests, so each one decides whether the manager finds a client.
    void SetUp() override
    {
        SteamFixture::SetUp();
        Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    }
    void TearDown() override
    {
        // The manager goes first, while the Steam API and the fakes its services use still exist.
        // Some tests have already destroyed it by now, so this call must also cope with there
        // being no manager.
        Net::NetworkManager::Destroy();
        Net::SetPlatformServiceSetFactory(nullptr);
        SteamAPI_Shutdown();
        SteamFixture::TearDown();
    }

    // Builds the manager and returns its internal interface, which gives access to the service set
    // and the party. Call it after SteamAPI_Init and after installing statistics or a party
    // factory; later changes to those do not alter which services were built.
    static Net::NetworkManagerInternal* Create()
    {
        Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
        return Net::NetworkManagerInternal::Get();
    }
};

// SteamAPI_Init is not called here, so the Steam builder is installed but finds no client. The set
// still holds 17 services, the same number as with a client, so callers find the same positions
// filled either way.
TEST_F(SteamNetworkManagerTest, WithoutAClientThePlainBasesAreBuilt)
{
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(dynamic_cast<Net::SteamService*>(manager->GetServiceSet()), nullptr);
    EXPECT_EQ(Net::SteamService::Get(), nullptr);
    EXPECT_EQ(manager->GetServiceSet()->CountServices(), 17);
}

// The statistics go through Steam when the client has online statistics; without them the
// machine's offline store keeps them.
TEST_F(SteamNetworkManagerTest, TheLeaderboardPositionFollowsTheClientsStatistics)
{
    ASSERT_TRUE(SteamAPI_Init());
    for (const bool online : {false, true})
    {
        SCOPED_TRACE(online);
        // A stand-in of its own counts as online statistics.
        struct OnlineStats : SteamKit::OfflineUserStats
        {
        } stats;
        // Has to come before Create, since the leaderboard service is chosen while the set is
        // built. In the first pass nullptr leads to OfflineLeaderboard, in the second &stats leads
        // to SteamLeaderboardService.
        SteamKit::SetUserStatsForTesting(online ? &stats : nullptr);
        Net::NetworkManagerInternal* manager = Create();
        ASSERT_NE(manager, nullptr);
        Net::LeaderboardService* service = manager->GetServiceSet()->GetLeaderboardService();
        // The two casts are checked as opposites, so in each pass exactly one of them may succeed.
        EXPECT_EQ(dynamic_cast<Net::SteamLeaderboardService*>(service) != nullptr, online);
        EXPECT_EQ(dynamic_cast<Net::OfflineLeaderboard*>(service) != nullptr, !online);
        // Destroyed inside the loop so that the next pass builds a new set, and before stats, a
        // local of this pass, goes out of scope.
        Net::NetworkManager::Destroy();
        SteamKit::SetUserStatsForTesting(nullptr);
    }
}

// The match position holds the Steam match service, whose ratings live in the client's user
// statistics: read and written there, stored through the manager's leaderboard logic, and read
// only once the leaderboard service has the local user's statistics.
TEST_F(SteamNetworkManagerTest, TheMatchServiceKeepsRatingsInTheClientsStatistics)
{
    ASSERT_TRUE(SteamAPI_Init());
    struct RecordingStats : SteamKit::OfflineUserStats
    {
        using OfflineUserStats::GetStat;
        using OfflineUserStats::SetStat;
        bool GetStat(const char* name, int32_t* data) override
        {
            const auto found = ints.find(name);
            if (found == ints.end())
            {
                // A name never written reports failure and leaves the output untouched, so a
                // missing rating cannot be mistaken for a stored 0.
                return false;
            }
            *data = found->second;
            return true;
        }
        bool SetStat(const char* name, int32_t data) override
        {
            ints[name] = data;
            return true;
        }
        bool SetStat(const char* name, float data) override
        {
            floats[name] = data;
            return true;
        }
        // Integers and floats are kept apart, so the test also sees which overload a value went
        // through: 1523 must land in ints and 0.6f in floats.
        std::map<std::string, int32_t> ints;
        std::map<std::string, float> floats;
    } stats;
    SteamKit::SetUserStatsForTesting(&stats);
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);
    auto* service =
        dynamic_cast<Net::SteamMatchService*>(manager->GetServiceSet()->GetMatchService());
    ASSERT_NE(service, nullptr);
    Net::SteamMatchNeighbours& neighbours = service->GetNeighbours();

    EXPECT_FALSE(neighbours.AreLocalStatsReady());
    // The reference form of the cast throws std::bad_cast if the set holds another leaderboard
    // service, so the test cannot carry on with the wrong type.
    dynamic_cast<Net::SteamLeaderboardService&>(*manager->GetServiceSet()->GetLeaderboardService())
        .SetLocalStats(true);
    EXPECT_TRUE(neighbours.AreLocalStatsReady());
    EXPECT_TRUE(neighbours.SetLocalStat("Elo_Rating_1", 1523));
    EXPECT_TRUE(neighbours.SetLocalStat("Elo_Reliability_1", 0.6f));
    EXPECT_EQ(stats.ints.at("Elo_Rating_1"), 1523);
    EXPECT_FLOAT_EQ(stats.floats.at("Elo_Reliability_1"), 0.6f);
    int32_t rating = 0;
    ASSERT_TRUE(neighbours.GetLocalStat("Elo_Rating_1", rating));
    EXPECT_EQ(rating, 1523);
    // Anything other than kNoQuery means that a store request was really started.
    EXPECT_NE(neighbours.StoreLocalStats(), Net::kNoQuery);

    // No match and no quick-match type: nothing to rate.
    Net::MatchInfo match;
    EXPECT_FALSE(neighbours.GetCurrentMatch(match));
    Net::RatingRecord record;
    EXPECT_FALSE(service->GetLocalUserRating(record));
    // TearDown would be too late for this: stats is a local and is gone by then, while the
    // services may still point to it.
    Net::NetworkManager::Destroy();
    SteamKit::SetUserStatsForTesting(nullptr);
}

// Follows the logon from the user fake through Update into the account object and its events.
TEST_F(SteamNetworkManagerTest, WithAClientTheSteamSetLogsInThroughTheUpdate)
{
    ASSERT_TRUE(SteamAPI_Init());
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(Net::SteamService::Get(), manager->GetServiceSet());
    EXPECT_EQ(manager->GetServiceSet()->CountServices(), 17);
    EXPECT_NE(dynamic_cast<Net::SteamLoginService*>(manager->GetServiceSet()->GetLoginService()),
              nullptr);

    steamtest::AccountEventLog log;
    // Two updates run before the logon and two after it. The counts below cover all four, so an
    // event sent on every update would show up as four instead of two logins and one connect.
    manager->Update();
    manager->Update();
    user.loggedOn = true;
    manager->Update();
    manager->Update();
    ASSERT_EQ(log.Count(Net::kAccountEventLogin), 2);
    EXPECT_EQ(log.Count(Net::kAccountEventConnect), 1);
    auto* account = dynamic_cast<Net::AccountInternal*>(manager->GetAccountInterface());
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(account->IsConnected());
    EXPECT_TRUE(account->IsSignedIn(0));
    Net::UserInfo info;
    ASSERT_TRUE(account->GetUserInfo(0, info));
    EXPECT_EQ(info.userID, user.id.ToUint64());
    EXPECT_EQ(info.name, u"alice");

    // Destroying the manager must also clear the service's global pointer, or Get would hand out a
    // dead object.
    Net::NetworkManager::Destroy();
    EXPECT_EQ(Net::SteamService::Get(), nullptr);
}

// Names come from Steam once and are kept in the account's name caches.
TEST_F(SteamNetworkManagerTest, UserNamesAreAskedOnceAndPublishedToTheCaches)
{
    ASSERT_TRUE(SteamAPI_Init());
    Net::NetworkManagerInternal* manager = Create();
    Net::SteamService* service = Net::SteamService::Get();
    ASSERT_NE(service, nullptr);
    auto* account = dynamic_cast<Net::AccountInternal*>(manager->GetAccountInterface());
    ASSERT_NE(account, nullptr);
    const CSteamID bob = steamtest::User(200);
    const CSteamID carol = steamtest::User(300);
    friends.names[bob.ToUint64()] = "bob";

    // Neither call may reach Steam, which the request count of 0 confirms.
    EXPECT_FALSE(service->RequestUserName(bob));  // not logged on
    EXPECT_FALSE(service->RequestUserName(CSteamID()));
    EXPECT_EQ(friends.requests, 0);
    user.loggedOn = true;
    // Setting the flag on the fake is not enough; the service takes up the logon during an update.
    manager->Update();

    EXPECT_TRUE(service->RequestUserName(bob));  // Steam has it: published at once
    EXPECT_EQ(friends.requests, 1);
    // One answer fills two caches, one from id to name and one from name to id, and both must
    // agree on bob.
    Net::UserNameCache::Entry* name = account->GetUserNameCache().Find(bob.ToUint64());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->name, u"bob");
    Net::UserIDCache::Entry* id = account->GetUserIDCache().Find(u"bob");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->userID, bob.ToUint64());
    EXPECT_TRUE(service->RequestUserName(bob));  // known: Steam is not asked again
    EXPECT_EQ(friends.requests, 1);

    friends.willDeliverLater = true;
    // The request is sent, so the count rises to 2, but false tells the caller that no name is
    // available yet.
    EXPECT_FALSE(service->RequestUserName(carol));  // comes later
    EXPECT_EQ(friends.requests, 2);

    struct Case
    {
        const char* persona;
        std::u16string expected;
    };
    const Case cases[] = {
        {"", u"bob"},         // Steam forgot it: the cached name stays
        {"bobby", u"bobby"},  // renamed: published
    };
    for (const Case& c : cases)
    {
        // The fake's answer changes while the cache still holds the result of the previous step,
        // so the order of the cases matters: the empty answer must find "bob" cached, and "bobby"
        // then replaces it.
        friends.names[bob.ToUint64()] = c.persona;
        std::u16string out;
        service->UpdateUserName(bob, out);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(account->GetUserNameCache().Find(bob.ToUint64())->name, c.expected);
    }
    std::u16string unknown;
    // The fallback is the account part of the id, not the full 64-bit value, so User(300) gives
    // "300".
    service->UpdateUserName(carol, unknown);  // no name anywhere: the account id
    EXPECT_EQ(unknown, u"300");
}
// The manager's invitation object hears the Steam invitation service: an invitation to a match
// lobby reaches the invitation listeners through the manager's update, once the lobby is read.
TEST_F(SteamNetworkManagerTest, SteamInvitationsReachTheInvitationListeners)
{
    steamtest::LobbyMatchmaking lobbies;
    lobbies.callResults = &utils.results;
    const CSteamID lobby = steamtest::Lobby(900);
    auto record = lobbies.Add(lobby);
    record.owner = steamtest::User(200);
    record.data = {{"type", "match"},
                   {"version", "17"},
                   {"url", "match://pub/user/200"},
                   {"maxPlayerCount", "2"}};
    ASSERT_TRUE(SteamAPI_Init());
    user.loggedOn = true;
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);

    // Nothing registers this object by hand; deriving from the listener base is enough for events
    // to arrive.
    struct Heard : Net::InvitationListener
    {
        void OnInvitationEvent(const Net::InvitationEvent& event) override
        {
            events.push_back({event.kindType, event.succeeded, event.details.group});
        }
        std::vector<std::tuple<int32_t, int32_t, uint64_t>> events;
    } heard;
    LobbyInvite_t invite;
    invite.m_ulSteamIDUser = steamtest::User(200).ToUint64();
    invite.m_ulSteamIDLobby = lobby.ToUint64();
    SteamKit::PostCallback(invite);
    // The invitation alone must not be announced, since the lobby's data has not arrived; hence no
    // events after two updates.
    manager->Update();
    manager->Update();
    EXPECT_TRUE(heard.events.empty());
    LobbyDataUpdate_t update;
    // Steam marks an update about the lobby itself, rather than one member, by putting the lobby's
    // id in both fields.
    update.m_ulSteamIDLobby = update.m_ulSteamIDMember = lobby.ToUint64();
    update.m_bSuccess = 1;
    SteamKit::PostCallback(update);
    // Several frames give the steps in between time to finish, and the exact count below also
    // shows that the invitation is not announced again on later frames.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->Update();
    }
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(std::get<0>(heard.events[0]), Net::ExtendInvitationReceivedEvent::kType);
    EXPECT_EQ(std::get<1>(heard.events[0]), 1);
    EXPECT_EQ(std::get<2>(heard.events[0]), lobby.ToUint64());
    std::vector<Net::InvitationDetails> received;
    ASSERT_NE(manager->GetInvitationInterface(), nullptr);
    EXPECT_TRUE(manager->GetInvitationInterface()->GetReceivedInvitations(0, 0, received));
    EXPECT_EQ(received.size(), 1u);

    // Accepting it reads the lobby again and joins that lobby's match (which this manager, with
    // no match object behind it, cannot connect to).
    struct Joins : Net::AdvertisementListener
    {
        void OnAdvertisementEvent(const Net::AdvertisementEvent& event) override
        {
            // EventAs gives null for other kinds of event, so only joins are recorded.
            if (const auto* join = Net::EventAs<Net::JoinEvent>(event))
            {
                matches.push_back(join->advertisement.matchID);
            }
        }
        std::vector<uint64_t> matches;
    } joins;
    // The invitation is named by the lobby's id, the same value the received event carried as its
    // group.
    manager->GetInvitationInterface()->ReplyToInvitation(1, lobby.ToUint64(), 1);
    manager->Update();
    // The earlier update is posted a second time to answer the new read of the lobby; the one from
    // before the reply has already been used up.
    SteamKit::PostCallback(update);
    for (int frame = 0; frame < 3; ++frame)
    {
        manager->Update();
    }
    ASSERT_EQ(heard.events.size(), 2u);
    EXPECT_EQ(std::get<0>(heard.events[1]), Net::ReplyToInvitationEvent::kType);
    EXPECT_EQ(std::get<1>(heard.events[1]), 1);
    ASSERT_EQ(joins.matches.size(), 1u);
    EXPECT_EQ(joins.matches[0], lobby.ToUint64());
}
}  // namespace

namespace
{
// The Steam party service asks the manager's party object: the joinable flag of the party
// reaches the party's lobby.
TEST_F(SteamNetworkManagerTest, ThePartyServiceFindsTheManagersParty)
{
    steamtest::LobbyMatchmaking lobbies;
    ASSERT_TRUE(SteamAPI_Init());
    user.loggedOn = true;
    user.id = steamtest::User(1001);
    // Installed before Create so that the manager gets a party object, which GetParty must then
    // return.
    Net::PartyInternal::Install();
    Net::NetworkManagerInternal* manager = Create();
    ASSERT_NE(manager, nullptr);
    Net::PartyInternal* party = manager->GetParty();
    ASSERT_NE(party, nullptr);
    ASSERT_NE(dynamic_cast<Net::SteamPartyService*>(manager->GetServiceSet()->GetPartyService()),
              nullptr);

    const CSteamID lobby = steamtest::Lobby(31);
    auto state = lobbies.Add(lobby);
    state.owner = user.id;
    state.members = {user.id};
    Net::SteamService::Get()->AddKnownLobby(lobby, Net::kLobbyKindParty);
    Net::PartyInfo* info = party->CreatePartyInfo(Net::PartyInterface::kPartyID);
    ASSERT_NE(info, nullptr);
    // This id links the party record to its Steam lobby; SetJoinable has only the party id to go
    // by.
    info->advertisement.advertisementID = lobby.ToUint64();
    // Empties the call log, so that the comparison after SetJoinable sees that call's effect and
    // nothing from the setup.
    lobbies.Take();
    party->SetJoinable(Net::PartyInterface::kPartyID, false);
    EXPECT_FALSE(state.joinable);
    EXPECT_EQ(lobbies.Take(), std::vector<std::string>{"joinable 0"});
    // A party without a record has no lobby to change.
    party->DestroyPartyInfo(Net::PartyInterface::kPartyID);
    lobbies.Take();
    party->SetJoinable(Net::PartyInterface::kPartyID, true);
    // Only the joinable call is ruled out here; other calls in the log would not fail the test.
    EXPECT_EQ(std::count(lobbies.calls.begin(), lobbies.calls.end(), "joinable 1"), 0);
    Net::NetworkManager::Destroy();
    // TearDown resets the service set factory but not this one, so it is cleared here to keep the
    // party out of later tests.
    Net::SetPartyFactory(nullptr);
}
}  // namespace
