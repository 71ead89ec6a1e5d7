// The set-up of a network match over whole match stacks on the datagram hub: a host on the local
// network, joiners that find it by name or by address, the players' teams and races through the
// host, and the start record that every machine must hold before the match begins.

#include "game/game/src/app/networkmatchsetup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/advertisementevents.h"
#include "shared/network/interfaces/advertisementmachine.h"

namespace
{
using advertisementtest::AdvMachine;

// One machine and its set-up, which hears the machine's advertisement events.
struct Station
{
    Station(SteamKit::DatagramHub& hub, uint64_t user)
        : machine(hub, user),
          setup(NetworkMatchSetup::Stack{
              &machine.ads, machine.match.get(), &machine.messages, &machine.account, {}, {}})
    {
        machine.ads.SetEventSink([this](const Net::Event& event) { setup.OnAdvertisement(event); });
    }
    void Step()
    {
        machine.Step();
        setup.Update();
    }
    const Net::MatchSlotInfo* SlotOf(uint64_t user) const
    {
        const Net::MatchInfo* info = machine.match->GetMatchInfo();
        for (size_t i = 0; info != nullptr && i < info->slots.size(); ++i)
        {
            if (info->slots[i].userID == user)
            {
                return &info->slots[i];
            }
        }
        return nullptr;
    }

    AdvMachine machine;
    NetworkMatchSetup setup;
};

class NetworkMatchSetupTest : public ::testing::Test
{
protected:
    NetworkMatchSetupTest() : hub(clock, 41), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
    }
    ~NetworkMatchSetupTest() override
    {
        stations.clear();
        Net::NetworkClock::Install(nullptr);
    }

    Station& Add(uint64_t user)
    {
        stations.push_back(std::make_unique<Station>(hub, user));
        return *stations.back();
    }
    void Step()
    {
        clock.Advance(20);
        for (auto& station : stations)
        {
            station->Step();
        }
    }
    template <class Predicate>
    bool RunUntil(Predicate done, uint32_t limitMs = 30'000)
    {
        for (uint32_t spent = 0; spent < limitMs; spent += 20)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        return done();
    }

    // A host on the local network and two joiners, one by name and one by address, all seated.
    void SetUpThree()
    {
        Station& host = Add(1);
        std::string error;
        ASSERT_TRUE(host.setup.Host(false, u"loopback skirmish", u"ember_crossing", 4, error));
        EXPECT_FALSE(host.setup.Host(false, u"again", u"ember_crossing", 4, error));
        EXPECT_EQ(error, "a network game is set up already");
        ASSERT_TRUE(RunUntil([&] { return host.setup.IsSeated(); }));

        Station& byName = Add(2);
        byName.machine.platform.joinUrl = host.machine.Address();
        ASSERT_TRUE(byName.setup.JoinByName(u"loopback skirmish", false, error));
        Station& byAddress = Add(3);
        byAddress.machine.platform.joinUrl = host.machine.Address();
        // Looking for a name first, as a set-up script may, then joining by address.
        ASSERT_TRUE(byAddress.setup.JoinByName(u"no such match", false, error));
        ASSERT_TRUE(byAddress.setup.JoinAddress("127.0.0.1:40420", error)) << error;
        EXPECT_FALSE(byAddress.setup.JoinAddress("127.0.0.1:40420", error));
        ASSERT_TRUE(RunUntil(
            [&]
            {
                return host.setup.GetClientCount() == 2 && byName.setup.IsSeated() &&
                       byAddress.setup.IsSeated() && byName.setup.GetClientCount() == 2 &&
                       byAddress.setup.GetClientCount() == 2;
            }));
        EXPECT_TRUE(host.setup.IsHost());
        EXPECT_FALSE(byName.setup.IsHost());
        EXPECT_EQ(byName.setup.GetClientCount(), 2u);
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::vector<std::unique_ptr<Station>> stations;
};

// Teams, races and ready go through the host and every machine sees them; the start record
// then reaches every machine with the description it names, and only then are all ready.
TEST_F(NetworkMatchSetupTest, PlayersChooseAndTheStartReachesEveryMachine)
{
    SetUpThree();
    ASSERT_EQ(stations.size(), 3u);
    const struct
    {
        uint8_t team, race;
    } choices[] = {{0, 1}, {1, 2}, {1, 3}};
    for (size_t i = 0; i < stations.size(); ++i)
    {
        stations[i]->setup.SetLocalPlayer(choices[i].team, choices[i].race);
    }
    const auto everyoneSeesEveryone = [&]
    {
        for (const auto& viewer : stations)
        {
            for (size_t i = 0; i < stations.size(); ++i)
            {
                const Net::MatchSlotInfo* slot = viewer->SlotOf(i + 1);
                if (slot == nullptr || slot->teamID != choices[i].team ||
                    slot->raceID != choices[i].race || !slot->isReady)
                {
                    return false;
                }
            }
        }
        return true;
    };
    ASSERT_TRUE(RunUntil(everyoneSeesEveryone));

    Station& host = *stations[0];
    EXPECT_FALSE(stations[1]->setup.Start(5)) << "only the host starts";
    ASSERT_TRUE(host.setup.Start(20261219));
    EXPECT_FALSE(host.setup.Start(7)) << "started already";
    EXPECT_FALSE(host.setup.IsReady());
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (const auto& station : stations)
            {
                if (!station->setup.IsReady())
                {
                    return false;
                }
            }
            return true;
        }));
    const Net::MatchInfo& started = *host.machine.match->GetMatchInfo();
    EXPECT_EQ(started.matchState, Net::AdvertisementInfo::kStateInGame);
    for (const auto& station : stations)
    {
        ASSERT_NE(station->setup.GetRecord(), nullptr);
        EXPECT_EQ(station->setup.GetRecord()->randomSeed, 20261219u);
        EXPECT_EQ(*station->setup.GetRecord(), *host.setup.GetRecord());
        EXPECT_GE(station->machine.match->GetMatchInfo()->changeNumber,
                  host.setup.GetRecord()->changeNumber);
        EXPECT_EQ(station->machine.match->GetMatchInfo()->slots, started.slots);
    }
}

// A start record counts only from the host, once, and only when it reads whole; a have-start
// counts only at the host from a station of the match.
TEST_F(NetworkMatchSetupTest, StartMessagesAreCheckedBeforeTheyCount)
{
    SetUpThree();
    Station& host = *stations[0];
    Station& joiner = *stations[1];
    const uint64_t hostStation = joiner.machine.match->GetSession()->GetHostPeerId();
    const uint64_t otherStation = stations[2]->machine.match->GetSession()->GetLocalPeerId();
    std::vector<uint8_t> good = NetworkMatchSetup::EncodeStart({99, 1});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> otherVersion = good;
    otherVersion[4] = 2;
    const struct
    {
        const char* what;
        uint64_t sender;
        std::vector<uint8_t> body;
    } refused[] = {
        {"from another station", otherStation, good},
        {"truncated", hostStation, {good.begin(), good.end() - 1}},
        {"trailing bytes", hostStation, longer},
        {"another version", hostStation, otherVersion},
        {"no type", hostStation, {}},
        {"a have-start at a joiner", hostStation, NetworkMatchSetup::EncodeHaveStart(1)},
    };
    for (const auto& c : refused)
    {
        joiner.setup.OnMessage(c.sender, c.body);
        EXPECT_FALSE(joiner.setup.IsStarted()) << c.what;
    }
    joiner.setup.OnMessage(hostStation, good);
    ASSERT_TRUE(joiner.setup.IsStarted());
    joiner.setup.OnMessage(hostStation, NetworkMatchSetup::EncodeStart({5, 1}));
    EXPECT_EQ(joiner.setup.GetRecord()->randomSeed, 99u) << "a second start changes nothing";

    // The host takes have-starts only after its own start and only from its stations.
    host.setup.OnMessage(otherStation, NetworkMatchSetup::EncodeHaveStart(1000));
    ASSERT_TRUE(host.setup.Start(3));
    host.setup.OnMessage(0x7777, NetworkMatchSetup::EncodeHaveStart(1000));
    host.setup.OnMessage(otherStation, NetworkMatchSetup::EncodeHaveStart(0));
    EXPECT_FALSE(host.setup.IsReady());
}

// A player asks for a free slot of its team, but another player is seated there before the ask
// reaches the host (which then asks that player to swap, and nobody answers): the player asks
// again for a slot that is free then, and every machine sees its choice.
TEST_F(NetworkMatchSetupTest, APlayerWhoseSlotWentToAnotherFirstAsksForAFreeOne)
{
    Station& host = Add(1);
    std::string error;
    ASSERT_TRUE(host.setup.Host(false, u"slot race", u"ember_crossing", 6, error));
    ASSERT_TRUE(RunUntil([&] { return host.setup.IsSeated(); }));
    host.setup.SetLocalPlayer(0, 1);
    Station& first = Add(2);
    first.machine.platform.joinUrl = host.machine.Address();
    ASSERT_TRUE(first.setup.JoinAddress("127.0.0.1:40420", error)) << error;
    ASSERT_TRUE(
        RunUntil([&] { return first.setup.IsSeated() && host.setup.GetClientCount() == 1; }));
    const Net::MatchSlotInfo* seat = first.SlotOf(2);
    ASSERT_NE(seat, nullptr);
    ASSERT_EQ(seat->teamID, 1u);

    // The first joiner's asks take a while to reach the host: it asks for the free slot 2 of
    // team 0, where the host seats the second joiner meanwhile.
    SteamKit::DatagramLinkFaults slow;
    slow.latencyMs = 1500;
    hub.SetLinkFaults(testsupport::HubAddress::Parse(first.machine.Address())->GetSocket(),
                      testsupport::HubAddress::Parse(host.machine.Address())->GetSocket(), slow);
    first.setup.SetLocalPlayer(0, 2);
    Station& second = Add(3);
    second.machine.platform.joinUrl = host.machine.Address();
    ASSERT_TRUE(second.setup.JoinAddress("127.0.0.1:40420", error)) << error;
    ASSERT_TRUE(RunUntil([&] { return second.setup.IsSeated(); }));
    ASSERT_EQ(second.SlotOf(3)->slotIndex, 2);
    second.setup.SetLocalPlayer(0, 3);

    const struct
    {
        uint64_t user;
        uint8_t team, race;
    } choices[] = {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}};
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (const auto& viewer : stations)
            {
                for (const auto& choice : choices)
                {
                    const Net::MatchSlotInfo* slot = viewer->SlotOf(choice.user);
                    if (slot == nullptr || slot->teamID != choice.team ||
                        slot->raceID != choice.race || !slot->isReady)
                    {
                        return false;
                    }
                }
            }
            return true;
        }));
    EXPECT_EQ(second.SlotOf(3)->slotIndex, 2) << "the player who was there first keeps its slot";
}

TEST_F(NetworkMatchSetupTest, AJoinThatFindsNobodyFails)
{
    Station& joiner = Add(5);
    joiner.machine.platform.joinUrl = "lan://nobody";
    std::string error;
    ASSERT_TRUE(joiner.setup.JoinAddress("lan://127.0.0.1:40999", error));
    ASSERT_TRUE(RunUntil([&] { return joiner.setup.HasFailed(); }, 120'000));
    EXPECT_NE(joiner.setup.GetFailure().find("unable to join (JoinEvent::R_ConnectFailed)"),
              std::string::npos)
        << joiner.setup.GetFailure();
    EXPECT_EQ(joiner.setup.GetClientCount(), 0u);
    EXPECT_FALSE(joiner.setup.Start(1));
}

// Without lobbies (no online service) a local-network host listens at its session's own
// address, which a joiner reaches by that address alone.
TEST_F(NetworkMatchSetupTest, WithoutLobbiesTheHostListensAtItsOwnAddress)
{
    Station& host = Add(1);
    host.machine.platform.joinsLobbies = false;
    std::string error;
    ASSERT_TRUE(host.setup.Host(false, u"offline", u"ember_crossing", 2, error));
    ASSERT_TRUE(RunUntil([&] { return host.setup.IsSeated() && host.setup.IsHost(); }));
    EXPECT_EQ(host.machine.match->GetMatchInfo()->url, host.machine.Address());
    Station& joiner = Add(2);
    joiner.machine.platform.joinsLobbies = false;
    Net::AdvertisementInfo advertisement;
    advertisement.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    advertisement.url = host.machine.Address();
    joiner.machine.ads.Join(advertisement);
    ASSERT_TRUE(RunUntil([&] { return host.setup.GetClientCount() == 1; }));
    EXPECT_FALSE(host.setup.HasFailed());
}

// A match picked from a list (the game list's row) is joined through its advertisement, and
// the joiner is seated; a set-up under way refuses a second join.
TEST_F(NetworkMatchSetupTest, AnAdvertisementPickedFromAListIsJoined)
{
    Station& host = Add(1);
    host.machine.platform.joinsLobbies = false;
    std::string error;
    ASSERT_TRUE(host.setup.Host(false, u"picked", u"ember_crossing", 2, error));
    ASSERT_TRUE(RunUntil([&] { return host.setup.IsSeated(); }));
    Station& joiner = Add(2);
    joiner.machine.platform.joinsLobbies = false;
    Net::AdvertisementInfo advertisement;
    advertisement.sessionName = u"picked";
    advertisement.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    advertisement.url = host.machine.Address();
    ASSERT_TRUE(joiner.setup.JoinAdvertisement(advertisement, false, error)) << error;
    EXPECT_FALSE(joiner.setup.JoinAdvertisement(advertisement, false, error));
    EXPECT_EQ(error, "a network game is set up already");
    ASSERT_TRUE(
        RunUntil([&] { return joiner.setup.IsSeated() && host.setup.GetClientCount() == 1; }));
    EXPECT_FALSE(joiner.setup.IsHost());
    EXPECT_FALSE(joiner.setup.HasFailed());
}

// A set-up that awaits a join started elsewhere (the invitation of a lobby named on the command
// line) follows it into the match; one whose join never starts fails once its wait is over.
TEST_F(NetworkMatchSetupTest, AnAwaitedJoinIsFollowedAndOneThatNeverStartsFails)
{
    Station& host = Add(1);
    host.machine.platform.joinsLobbies = false;
    std::string error;
    ASSERT_TRUE(host.setup.Host(false, u"invited", u"ember_crossing", 2, error));
    ASSERT_TRUE(RunUntil([&] { return host.setup.IsSeated(); }));

    Station& invited = Add(2);
    invited.machine.platform.joinsLobbies = false;
    ASSERT_TRUE(invited.setup.AwaitJoin(30, error));
    EXPECT_FALSE(invited.setup.AwaitJoin(30, error));
    EXPECT_EQ(error, "a network game is set up already");
    EXPECT_FALSE(invited.setup.JoinByName(u"invited", false, error));
    Station& forgotten = Add(3);
    const int64_t waitFrom = Net::NetworkClock::CalendarNow();
    ASSERT_TRUE(forgotten.setup.AwaitJoin(5, error));
    for (int pass = 0; pass < 100; ++pass)
    {
        Step();
    }
    EXPECT_FALSE(invited.setup.HasFailed()) << invited.setup.GetFailure();
    EXPECT_FALSE(invited.setup.IsSeated());
    EXPECT_FALSE(forgotten.setup.HasFailed()) << "two of its five seconds have passed";

    Net::AdvertisementInfo advertisement;
    advertisement.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    advertisement.url = host.machine.Address();
    invited.machine.ads.Join(advertisement);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return invited.setup.IsSeated() && invited.setup.GetClientCount() == 1 &&
                   host.setup.GetClientCount() == 1;
        }));
    EXPECT_FALSE(invited.setup.IsHost());
    invited.setup.SetLocalPlayer(1, 2);
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const Net::MatchSlotInfo* slot = host.SlotOf(2);
            return slot != nullptr && slot->teamID == 1 && slot->raceID == 2 && slot->isReady;
        }));

    ASSERT_TRUE(RunUntil([&] { return forgotten.setup.HasFailed(); }));
    EXPECT_EQ(forgotten.setup.GetFailure(), "no match was joined in time");
    EXPECT_GT(Net::NetworkClock::CalendarNow(), waitFrom + 5);
    EXPECT_FALSE(invited.setup.HasFailed());
}

TEST(NetworkMatchSetupAddressTest, OnlyAddressesOnThisMachineMakeAUrl)
{
    const struct
    {
        const char* address;
        const char* url;  // null: refused
    } cases[] = {
        {"127.0.0.1:40420", "lan://127.0.0.1:40420"},
        {"localhost:1", "lan://127.0.0.1:1"},
        {"lan://127.0.0.1:65535", "lan://127.0.0.1:65535"},
        {"127.0.0.1", nullptr},
        {"127.0.0.1:", nullptr},
        {"127.0.0.1:0", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:+1", nullptr},
        {"10.0.0.1:40420", nullptr},
        {"lan://10.0.0.1:40420", nullptr},
        {"steam://lobby/1", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        std::string url = "untouched";
        EXPECT_EQ(NetworkMatchSetup::ToLocalNetworkUrl(c.address, url), c.url != nullptr)
            << c.address;
        EXPECT_EQ(url, c.url != nullptr ? c.url : "untouched") << c.address;
    }
}
}  // namespace
