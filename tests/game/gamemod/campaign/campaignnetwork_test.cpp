/*
 * Pins down when a network has a valid ID: null, a fresh network and kNoID do not count, while
 * zero and 0xFFFFFFFFFFFFFFFE do.
 */
#include "game/gamemod/campaign/campaignnetwork.h"

#include <gtest/gtest.h>

namespace
{
TEST(CampaignNetwork, ValidIDMeansANetworkWithAnIdSet)
{
    EXPECT_FALSE(CampaignNetworkHasValidID(nullptr));
    CampaignNetwork network;
    EXPECT_FALSE(CampaignNetworkHasValidID(&network));
    network.SetID(0);
    EXPECT_TRUE(CampaignNetworkHasValidID(&network));
    network.SetID(0xFFFFFFFFFFFFFFFEull);
    EXPECT_TRUE(CampaignNetworkHasValidID(&network));
    network.SetID(CampaignNetwork::kNoID);
    EXPECT_FALSE(CampaignNetworkHasValidID(&network));
}
}  // namespace
