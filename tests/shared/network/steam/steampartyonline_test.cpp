// The Steam party service's jobs against the online service: a party lives in a private lobby
// that nobody lists and only an invited user enters.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kits/steam/steammatchmaking.h"
#include "onlinelobbyfixture.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steampartyservice.h"

namespace
{
using Net::PartyInfo;
using steamtest::OnlineLobbyTest;

// Compared on both ends: the host job publishes it as the decimal text 1347572825, and the reader
// turns that text back into this number.
constexpr uint64_t kPartyID = 0x50525459;

// Sizes the slots to the player limit, so a limit of 3 gives slots 0 to 2 and the tests can fill
// slot 0 by index. The lobby id and the url stay unset, because the host job, or the test in its
// place, has to supply them.
PartyInfo TestParty(uint32_t maxPlayers)
{
    PartyInfo party;
    party.advertisement.partyID = kPartyID;
    party.advertisement.maxPlayerCount = maxPlayers;
    party.advertisement.slots.resize(maxPlayers);
    party.advertisement.compatibility = steamtest::TestBuild();
    return party;
}

// The service must already hold a party service, since the pointer is dereferenced unchecked.
// Casting to a reference throws std::bad_cast for another type of service, which ends the test
// there.
Net::SteamPartyService& Parties(Net::SteamService& steam)
{
    return dynamic_cast<Net::SteamPartyService&>(*steam.GetPartyService());
}

TEST_F(OnlineLobbyTest, PartyLobbyIsPrivateAndPublishesTheParty)
{
    // The host job writes the lobby id and the url back into this object, so it has to outlive the
    // job and can be read once the job has finished.
    PartyInfo party = TestParty(3);
    party.advertisement.slots[0].userID = Alice().ToUint64();
    party.advertisement.slots[0].name = u"Alice";
    bool success = false;
    Net::OwnedJob host = Parties(*steam).Create_HostPartyAsync(party, success);
    ASSERT_TRUE(Finish(*host));
    ASSERT_TRUE(success);
    const CSteamID lobby(party.advertisement.advertisementID);
    EXPECT_EQ(SteamMatchmaking()->GetLobbyMemberLimit(lobby), 3);
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "type"), "party");
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(lobby, "slot.0.name"), "Alice");
    Run();

    Peer& bob = peers["bob"];
    EXPECT_TRUE(ListAs(bob, Net::kLobbyKindParty).empty());
    // (An uninvited entry is refused: JoiningAPartyTakesAnInvitation. Bob's refusal here would
    // reach this process's Steam service too, which shares the callbacks of every client.)
    LobbyEnter_t entered;
    ASSERT_TRUE(SteamMatchmaking()->InviteUserToLobby(lobby, bob.Id()));
    Run();
    ASSERT_TRUE(Await(bob.lobbies->JoinLobby(lobby), entered));
    EXPECT_EQ(entered.m_EChatRoomEnterResponse,
              static_cast<uint32_t>(k_EChatRoomEnterResponseSuccess));
    Run();
    // Bob reads the party as the service's reader does.
    EXPECT_STREQ(bob.lobbies->GetLobbyData(lobby, "partyID"), std::to_string(kPartyID).c_str());
    EXPECT_STREQ(bob.lobbies->GetLobbyData(lobby, "url"), party.advertisement.url.c_str());

    // Leaving hands the lobby on to bob.
    Net::OwnedJob leave =
        Parties(*steam).Create_LeavePartyAsync(kPartyID, party.advertisement.advertisementID);
    ASSERT_TRUE(Finish(*leave));
    Run();
    // Bob is the one member left, so ownership can pass to nobody else.
    EXPECT_EQ(bob.lobbies->GetLobbyOwner(lobby), bob.Id());
}

// The roles turn round here: Bob owns the lobby and the local service joins. The same join runs
// twice, before and after the invitation, so the invitation is what changes the result.
TEST_F(OnlineLobbyTest, JoiningAPartyTakesAnInvitation)
{
    Peer& bob = peers["bob"];
    const CSteamID lobby = CreateLobby(bob, 4, k_ELobbyTypePrivate);
    PartyInfo hosted = TestParty(4);
    // No host job ran for Bob's lobby, so the test fills in by hand the id and the url that such a
    // job would have written.
    hosted.advertisement.advertisementID = lobby.ToUint64();
    hosted.advertisement.url =
        Net::SteamAddress(bob.Id(), Net::SteamAddress::kChannelParty).ToString();
    hosted.advertisement.slots[0].userID = bob.Id().ToUint64();
    hosted.advertisement.slots[0].name = u"Bob";
    // The two writes below go through the installed matchmaking interface, so Bob's is put in
    // first to make them come from the lobby's owner. It has to be taken out again before the
    // joins, which must run as the local user.
    SteamKit::SetMatchmakingForTesting(bob.lobbies.get());
    Parties(*steam).SetLobbyData(hosted);
    Net::SteamLobbyService::SetAdvertisementType(lobby, Net::kLobbyKindParty);
    SteamKit::SetMatchmakingForTesting(nullptr);
    Run();

    // 6 is not an expected result, so the 4 below must have been written by the job. The second
    // join then starts from that 4 and has to replace it with 0.
    int32_t result = 6;
    Net::OwnedJob uninvited = Parties(*steam).Create_JoinPartyAsync(hosted.advertisement, result);
    ASSERT_TRUE(Finish(*uninvited));
    EXPECT_EQ(result, 4);

    ASSERT_TRUE(bob.lobbies->InviteUserToLobby(lobby, Alice()));
    Run();
    Net::OwnedJob join = Parties(*steam).Create_JoinPartyAsync(hosted.advertisement, result);
    ASSERT_TRUE(Finish(*join));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(steam->GetKnownLobbyKind(lobby), Net::SteamService::kKnownLobbyParty);
    Run();
    PartyInfo read;
    // The reader refuses a lobby the local user hosts; this one is Bob's, so the read goes
    // through.
    ASSERT_TRUE(Net::SteamPartyService::GetLobbyData(lobby, read));
    // Just slot 0 was filled, yet four slots come back, because their number follows the published
    // player limit.
    ASSERT_EQ(read.advertisement.slots.size(), 4u);
    EXPECT_EQ(read.advertisement.slots[0].name, u"Bob");
    EXPECT_EQ(read.advertisement.partyID, kPartyID);
}
}  // namespace
