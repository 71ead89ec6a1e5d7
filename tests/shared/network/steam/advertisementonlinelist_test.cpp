// The advertisement object's online list over the Steam advertisement service and the online
// service: the list comes through the advertisement cache from the lobby search, with its
// places counted, and a match is found in it by its id.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "onlinelobbyfixture.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/interfaces/advertisementaccount.h"
#include "shared/network/steam/lobbydata.h"

namespace
{
using steamtest::OnlineLobbyTest;

TEST_F(OnlineLobbyTest, AdvertisementObjectListsTheLobbiesThroughItsCache)
{
    // Bob hosts a match of a closed slot and two open ones.
    OnlineLobbyTest::Peer& bob = peers["bob"];
    const CSteamID lobby = CreateLobby(bob);
    Publish(bob, lobby, steamtest::TestMatch({0, 1, 0}, {bob.Id().ToUint64()}),
            Net::kLobbyKindMatch);

    advertisementtest::TestAccount account(Alice().ToUint64());
    Net::AsyncJobDriver jobs;
    Net::AsyncJobDriver caches;
    Net::AdvertisementInternal internal(ads);
    internal.SetJobDriver(&jobs);
    internal.SetAccount(&account);
    internal.RegisterCaches(&caches);
    std::vector<Net::GetAdvertisementsEvent> heard;
    internal.SetEventSink(
        [&](const Net::Event& event)
        {
            if (const auto* list = dynamic_cast<const Net::GetAdvertisementsEvent*>(&event))
            {
                heard.push_back(*list);
            }
        });

    std::vector<Net::AdvertisementInfo> list;
    ASSERT_TRUE(internal.GetAdvertisements(Net::AdvertisementInterface::kListOnline, list));
    EXPECT_TRUE(list.empty());
    // The search's first pass waits out its spacing from the service's start.
    calendar.seconds += 10;
    for (int round = 0; round < 200 && heard.empty(); ++round)
    {
        caches.Step(false);
        jobs.Step(false);
        Run(50);
    }
    ASSERT_FALSE(heard.empty());
    ASSERT_TRUE(internal.GetAdvertisements(Net::AdvertisementInterface::kListOnline, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].matchID, lobby.ToUint64());
    EXPECT_EQ(list[0].hostUserID, bob.Id().ToUint64());
    EXPECT_EQ(list[0].sessionName, u"Ridge at dusk");
    EXPECT_EQ(list[0].maxPlayerCount, 2u);
    EXPECT_EQ(list[0].serviceType, Net::AdvertisementInfo::kServiceLobby);
    // Bob's ping was asked for by the listing.
    EXPECT_NE(Net::Cache::UInt64MapFind(internal.GetPingCache().GetEntries(), bob.Id().ToUint64()),
              nullptr);

    Net::AdvertisementInfo found;
    ASSERT_TRUE(internal.FindAdvertisement(lobby.ToUint64(), found));
    EXPECT_EQ(found.url, list[0].url);
    EXPECT_FALSE(internal.FindAdvertisement(lobby.ToUint64() + 1, found));

    // Signed out, there is no online list.
    account.selected = false;
    EXPECT_FALSE(internal.GetAdvertisements(Net::AdvertisementInterface::kListOnline, list));
    EXPECT_FALSE(internal.FindAdvertisement(lobby.ToUint64(), found));
}
}  // namespace
