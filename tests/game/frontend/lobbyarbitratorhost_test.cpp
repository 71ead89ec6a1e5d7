// The lobby's set-up arbitrator over whole match stacks on the datagram hub: a host on the
// local network and a joiner, each with its arbitrator over the program's match and message
// channel. The host's countdown reaches the joiner, the joiner's stop request stops it for
// both, and the start record reaches both machines alike.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/gameinfotestsupport.h"
#include "game/game/src/app/gameinfo/gameinfoslotmetadata.h"
#include "game/game/src/app/networkmatchsetup.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "lobbysetuptestsupport.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/interfaces/advertisementmachine.h"

namespace
{
using MatchSetupHelpers::LobbyArbitratorHost;
using MatchSetupHelpers::SetupArbitrator;

// One machine, its scripted set-up (to host or join) and the lobby's arbitrator over it.
struct Station
{
    Station(SteamKit::DatagramHub& hub, uint64_t user, const int64_t& seconds)
        : machine(hub, user),
          setup(NetworkMatchSetup::Stack{
              &machine.ads, machine.match.get(), &machine.messages, &machine.account, {}, {}})
    {
        machine.ads.SetEventSink([this](const Net::Event& event) { setup.OnAdvertisement(event); });
        host.SetClock([&seconds] { return seconds; });
        host.SetArbitrator(&arbitrator);
        arbitrator.SetOnCountdown([this](const SetupArbitrator::CountdownState& state)
                                  { countdowns.push_back(state.countdown); });
        arbitrator.SetOnStart([this](const SetupMessage::StartRecord& record)
                              { starts.push_back(record); });
    }
    void Step()
    {
        machine.Step();
        setup.Update();
        arbitrator.Update();
    }

    advertisementtest::AdvMachine machine;
    NetworkMatchSetup setup;
    LobbyArbitratorHost host{machine.match.get(), &machine.messages};
    SetupArbitrator arbitrator{host, 3};
    std::vector<int32_t> countdowns;
    std::vector<SetupMessage::StartRecord> starts;
};

// The host's match is the program's: the host's start checks the description it would build.
class HostNetwork : public Net::NetworkManager
{
public:
    Net::MatchInterface* GetMatchInterface() override { return match; }
    Net::MatchInterface* match = nullptr;
};

class LobbyArbitratorHostTest : public gameinfotest::GameInfoEnvironment
{
protected:
    LobbyArbitratorHostTest() : hub(clock, 47), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
    }
    ~LobbyArbitratorHostTest() override
    {
        stations.clear();
        Net::NetworkClock::Install(nullptr);
    }
    void SetUp() override
    {
        GameInfoEnvironment::SetUp();
        Net::NetworkManager::InstallForTests(&network);
        FEHelpers::HeroListSource::SetInstance(&heroes);
    }
    void TearDown() override
    {
        FEHelpers::HeroListSource::SetInstance(nullptr);
        GameInfoEnvironment::TearDown();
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
        for (uint32_t spent = 0; spent < limitMs && !done(); spent += 20)
        {
            Step();
            if (spent % 1000 == 0)
            {
                ++seconds;  // the arbitrators' calendar clock
            }
        }
        return done();
    }

    // A host and a joiner seated on teams 0 and 1, each with its race chosen and ready.
    void HostAndJoiner(uint8_t joinerRace = gameinfotest::kVesk)
    {
        stations.push_back(std::make_unique<Station>(hub, 1, seconds));
        stations.push_back(std::make_unique<Station>(hub, 2, seconds));
        Station& host = *stations[0];
        Station& joiner = *stations[1];
        network.match = host.machine.match.get();
        std::string error;
        ASSERT_TRUE(host.setup.Host(false, u"lobby", u"ashen_ridge", 2, error)) << error;
        ASSERT_TRUE(RunUntil([&] { return host.setup.IsSeated(); }));
        joiner.machine.platform.joinUrl = host.machine.Address();
        ASSERT_TRUE(joiner.setup.JoinAddress(host.machine.Address(), error)) << error;
        host.setup.SetLocalPlayer(0, gameinfotest::kOrdovars);
        joiner.setup.SetLocalPlayer(1, joinerRace);
        ASSERT_TRUE(RunUntil(
            [&]
            {
                const Net::MatchInfo* info = joiner.machine.match->GetMatchInfo();
                return joiner.setup.IsSeated() && info != nullptr && info->slots.size() == 2 &&
                       info->slots[0].isReady && info->slots[1].isReady;
            }));
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    HostNetwork network;
    lobbysetuptest::LobbyHeroes heroes;
    int64_t seconds = 5000;
    std::vector<std::unique_ptr<Station>> stations;
};

TEST_F(LobbyArbitratorHostTest, TheCountdownEndsInOneStartRecordOnBothMachines)
{
    ASSERT_NO_FATAL_FAILURE(HostAndJoiner());
    Station& host = *stations[0];
    Station& joiner = *stations[1];
    host.arbitrator.StartCountdown();
    ASSERT_TRUE(RunUntil([&] { return !host.starts.empty() && !joiner.starts.empty(); }));

    // The joiner followed the host's countdown down to its end.
    ASSERT_FALSE(joiner.countdowns.empty());
    EXPECT_EQ(joiner.countdowns.front(), 2);
    EXPECT_EQ(joiner.countdowns.back(), 0);
    ASSERT_EQ(host.starts.size(), 1u);
    ASSERT_EQ(joiner.starts.size(), 1u);
    EXPECT_EQ(joiner.starts[0], host.starts[0]);
    EXPECT_NE(host.starts[0].guid, (std::array<uint8_t, 16>{}));
    ASSERT_EQ(host.starts[0].stations.size(), 2u);
    EXPECT_EQ(host.starts[0].stations[0].station, host.host.GetLocalStation());
    EXPECT_EQ(host.starts[0].stations[1].station, joiner.host.GetLocalStation());
}

TEST_F(LobbyArbitratorHostTest, AJoinersStopRequestStopsTheCountdownForBoth)
{
    ASSERT_NO_FATAL_FAILURE(HostAndJoiner());
    Station& host = *stations[0];
    Station& joiner = *stations[1];
    host.arbitrator.StartCountdown();
    ASSERT_TRUE(RunUntil([&] { return !joiner.countdowns.empty(); }));
    joiner.arbitrator.StopCountdown(false);
    ASSERT_TRUE(RunUntil([&] { return joiner.countdowns.back() == -1; }));
    EXPECT_FALSE(host.arbitrator.IsCountingDown());
    for (int i = 0; i < 200; ++i)
    {
        Step();
    }
    EXPECT_TRUE(host.starts.empty());
    EXPECT_TRUE(joiner.starts.empty());
}

// A start at once with the joiner's slot on a random race: the host draws the race into the
// slot's metadata and sends the start only once the joiner holds that description, so both
// build the match from the same draw.
TEST_F(LobbyArbitratorHostTest, AStartWithARandomSlotWaitsUntilTheDrawReachesTheJoiner)
{
    // The joiner asks for a random race and brings no draw of its own.
    ASSERT_NO_FATAL_FAILURE(HostAndJoiner(Net::kRandomRace));
    Station& host = *stations[0];
    Station& joiner = *stations[1];
    ASSERT_EQ(host.machine.match->GetMatchInfo()->slots[1].raceID, Net::kRandomRace);
    const auto drawnRace = [](const Net::MatchInfo& info)
    {
        SlotMetaData metaData;
        MessageBuffer buffer(info.slots[1].metaData);
        return ReadSlotArmyColours(buffer, metaData) ? metaData.randomRaceId : Net::kNoRace;
    };
    uint8_t joinerDrawAtStart = Net::kNoRace;
    joiner.arbitrator.SetOnStart(
        [&](const SetupMessage::StartRecord& record)
        {
            joiner.starts.push_back(record);
            joinerDrawAtStart = drawnRace(*joiner.machine.match->GetMatchInfo());
        });

    host.arbitrator.StartNow();
    EXPECT_TRUE(host.arbitrator.IsStartPending());
    EXPECT_FALSE(host.arbitrator.IsStarted());
    ASSERT_TRUE(RunUntil([&] { return !joiner.starts.empty(); }));
    const uint8_t drawn = drawnRace(*host.machine.match->GetMatchInfo());
    EXPECT_TRUE(drawn == gameinfotest::kOrdovars || drawn == gameinfotest::kVesk);
    EXPECT_EQ(joinerDrawAtStart, drawn);
    EXPECT_EQ(host.machine.match->GetMatchInfo()->slots[1].raceID, Net::kRandomRace);
    ASSERT_EQ(host.starts.size(), 1u);
    EXPECT_EQ(joiner.starts[0], host.starts[0]);
}
}  // namespace
