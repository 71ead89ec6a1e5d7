// The advertisement object's online list over the Steam advertisement service and the online
// service: the list comes through the advertisement cache from the lobby search, with its
// places counted, and a match is found in it by its id.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "onlinelobbyfixture.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/interfaces/advertisementaccount.h"
#include "shared/network/interfaces/matchmachine.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"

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

// A join enters the match's lobby through the Steam service; when the session then cannot
// connect (the test's sessions run over the datagram hub, which has no Steam addresses), the
// join fails and the lobby it entered is left again.
TEST_F(OnlineLobbyTest, AJoinThatCannotConnectLeavesTheLobbyItEntered)
{
    OnlineLobbyTest::Peer& bob = peers["bob"];
    const CSteamID lobby = CreateLobby(bob);
    Publish(bob, lobby, steamtest::TestMatch({0, 0}, {bob.Id().ToUint64()}), Net::kLobbyKindMatch);

    SteamKit::VirtualDatagramClock hubClock;
    SteamKit::DatagramHub hub(hubClock, 31);
    testsupport::HubTransport transport(hub);
    matchtest::HubSessionManager sessions(transport);
    Net::MessageInternal messages;
    Net::AsyncJobDriver jobs;
    advertisementtest::TestAccount account(Alice().ToUint64());
    Net::AdvertisementInternal internal(ads);
    internal.SetJobDriver(&jobs);
    internal.SetAccount(&account);
    std::vector<Net::JoinEvent> joins;
    internal.SetEventSink(
        [&](const Net::Event& event)
        {
            if (const auto* join = dynamic_cast<const Net::JoinEvent*>(&event))
            {
                joins.push_back(*join);
            }
        });
    Net::MatchServices services;
    services.sessions = &sessions;
    services.messages = &messages;
    services.jobs = &jobs;
    services.advertisement = &internal;
    services.platformAdvertisement = ads;
    auto match = std::make_unique<Net::MatchInternal>(services);
    internal.SetMatch(match.get());

    Net::AdvertisementInfo advertisement;
    advertisement.matchID = lobby.ToUint64();
    advertisement.serviceType = Net::AdvertisementInfo::kServiceLobby;
    advertisement.url = Net::SteamAddress(bob.Id(), Net::SteamAddress::kChannelMatch).ToString();
    internal.Join(advertisement);
    int most = 0;
    for (int round = 0; round < 200 && joins.empty(); ++round)
    {
        jobs.Step(false);
        internal.Process();
        match->Process();
        Run(50);
        most = std::max(most, bob.lobbies->GetNumLobbyMembers(lobby));
    }
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].result, Net::JoinEvent::R_ConnectFailed);
    EXPECT_EQ(most, 2);  // alice was in
    for (int round = 0; round < 40 && bob.lobbies->GetNumLobbyMembers(lobby) != 1; ++round)
    {
        jobs.Step(false);
        Run(50);
    }
    EXPECT_EQ(bob.lobbies->GetNumLobbyMembers(lobby), 1);
    EXPECT_EQ(match->GetMatchInfo(), nullptr);
    internal.SetMatch(nullptr);
    match.reset();
}
}  // namespace
