/*
 * Checks that the offline networking interface refuses every operation tried here and clears its
 * output arguments, and that an interface installed by a test replaces it. Both tests begin with
 * no client running, so the first one stops the client it started; otherwise the null expected at
 * the end of the second would not hold.
 */
#include "kits/steam/steamnetworking.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
const CSteamID kRemote(42, CSteamID::kDefaultUserInstance, CSteamID::kAccountTypeIndividual,
                       CSteamID::kUniversePublic);

TEST(SteamNetworkingTest, OfflineHasNoSessionSoSendsFailAndNothingArrives)
{
    EXPECT_EQ(SteamNetworking(), nullptr);  // no client runs
    ASSERT_TRUE(SteamAPI_Init());
    ISteamNetworking* networking = SteamNetworking();
    ASSERT_NE(networking, nullptr);

    const uint8_t payload[4] = {10, 0, 0, 0};
    for (const EP2PSend kind : {k_EP2PSendUnreliable, k_EP2PSendUnreliableNoDelay,
                                k_EP2PSendReliable, k_EP2PSendReliableWithBuffering})
    {
        EXPECT_FALSE(networking->SendP2PPacket(kRemote, payload, sizeof(payload), kind,
                                               SteamKit::kMatchP2PChannel));
    }
    // Preset to a value other than 0, so the check shows that the failing call wrote the size.
    uint32_t size = 99;
    EXPECT_FALSE(networking->IsP2PPacketAvailable(&size, SteamKit::kPartyP2PChannel));
    EXPECT_EQ(size, 0u);

    uint8_t buffer[SteamKit::kMaxP2PPacketSize];
    // Starts as a real id, so comparing it with a default CSteamID proves that the failed read
    // reset it.
    CSteamID sender = kRemote;
    size = 99;
    EXPECT_FALSE(networking->ReadP2PPacket(buffer, sizeof(buffer), &size, &sender,
                                           SteamKit::kMatchP2PChannel));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(sender, CSteamID());

    EXPECT_FALSE(networking->AcceptP2PSessionWithUser(kRemote));
    EXPECT_FALSE(networking->CloseP2PSessionWithUser(kRemote));
    P2PSessionState_t state;
    // Filled with leftovers of a live connection, which the failing query must overwrite with
    // zeros.
    state.m_bConnectionActive = 1;
    state.m_nRemotePort = 6112;
    EXPECT_FALSE(networking->GetP2PSessionState(kRemote, &state));
    EXPECT_EQ(state.m_bConnectionActive, 0);
    EXPECT_EQ(state.m_nRemotePort, 0);
    SteamAPI_Shutdown();
}

TEST(SteamNetworkingTest, TestInterfaceTakesPrecedenceUntilRemoved)
{
    SteamKit::OfflineNetworking installed;
    // Works without SteamAPI_Init: the installed object is returned although no client runs.
    SteamKit::SetNetworkingForTesting(&installed);
    EXPECT_EQ(SteamNetworking(), &installed);
    SteamKit::SetNetworkingForTesting(nullptr);
    EXPECT_EQ(SteamNetworking(), nullptr);
}
}  // namespace
