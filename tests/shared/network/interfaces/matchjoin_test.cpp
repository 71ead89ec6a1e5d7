// Joining through the advertisement object and the match object together: the host's refusal
// of another build or a wrong password reaches the joiner as its join result, and the join data
// a machine builds names its user, never its computer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/interfaces/advertisementmachine.h"
#include "shared/network/internal/interfaces/joinvalidation.h"
#include "support/tracecapture.h"

namespace
{
using advertisementtest::AdvMachine;
using Net::JoinEvent;

// Fixture for joins between machines that share one datagram hub and one virtual clock. Time moves
// only when Step is called, so a test drives the hosting, the join and the reply by stepping until
// the event it waits for has been heard.
class MatchJoinTest : public ::testing::Test
{
protected:
    MatchJoinTest() : hub(clock, 31), netClock(clock) { Net::NetworkClock::Install(&netClock); }
    ~MatchJoinTest() override
    {
        // The machines go while the hub and the installed network clock still exist; left to
        // member destruction, they would outlive the clock's installation.
        machines.clear();
        Net::NetworkClock::Install(nullptr);
    }

    // The returned reference stays valid as more machines are added, because the vector holds
    // pointers and growing it does not move the machines themselves.
    AdvMachine& AddMachine(uint64_t user, const Net::StringTriple& build)
    {
        machines.push_back(std::make_unique<AdvMachine>(hub, user));
        machines.back()->ads.SetCompatibilityInfo(build);
        return *machines.back();
    }
    void Step()
    {
        // The clock moves once per step, before the machines run in the order they were added, so
        // all of them see the same time.
        clock.Advance(20);
        for (auto& machine : machines)
        {
            machine->Step();
        }
    }
    // Tests the predicate before each step, so a condition that already holds costs no time. The
    // limit counts virtual milliseconds: 20'000 at 20 per step allows 1000 steps.
    template <class Predicate>
    bool RunUntil(Predicate done, uint32_t limitMs = 20'000)
    {
        for (uint32_t spent = 0; spent < limitMs; spent += 20)
        {
            if (done())
            {
                return true;
            }
            Step();
        }
        // The loop ends right after a step, so this last check catches a condition which that step
        // fulfilled.
        return done();
    }
    static Net::StringTriple Build()
    {
        Net::StringTriple build;
        build.modName = "ashfall";
        build.modVersion = "6123";
        build.dataCRC = 7;
        return build;
    }

    // Declaration order matters: the hub and the network clock are built from this clock, and the
    // machines, declared last, are destroyed before the hub they use.
    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::vector<std::unique_ptr<AdvMachine>> machines;
};

TEST_F(MatchJoinTest, TheHostsRefusalIsTheJoinersResult)
{
    AdvMachine& host = AddMachine(1, Build());
    host.ads.HostWithPassword(Net::AdvertisementInfo::kServiceLocalNetwork, u"Guarded", u"map", 4,
                              0, u"pw");
    ASSERT_TRUE(RunUntil([&] { return !host.heard.hosts.empty(); }));
    ASSERT_EQ(host.heard.hosts[0].result, Net::HostEvent::R_Success);

    // Each row is compared with the host's build (data CRC 7, no dev mode set) and password "pw".
    // The second row differs in both dev mode and CRC, so its expected result shows which check
    // wins.
    const struct
    {
        const char* what;
        bool devMode;
        uint32_t dataCRC;
        std::u16string password;
        int32_t result;
    } cases[] = {
        {"another data set", false, 8, u"pw", JoinEvent::R_DataCRCMismatch},
        {"dev mode decides before the data set", true, 8, u"pw", JoinEvent::R_DevModeMismatch},
        {"a wrong password", false, 7, u"px", JoinEvent::R_NotJoinable},
        {"no password", false, 7, u"", JoinEvent::R_NotJoinable},
        {"the same build and password", false, 7, u"pw", JoinEvent::R_Success},
    };
    uint64_t user = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Net::StringTriple build = Build();
        build.isDevMode = c.devMode;
        build.dataCRC = c.dataCRC;
        // The user is incremented before use, so the joiners are 11 to 15. Refused joiners stay in
        // the fixture and keep being stepped during later cases.
        AdvMachine& joiner = AddMachine(++user, build);
        joiner.platform.joinUrl = host.transport.LanText();
        Net::AdvertisementInfo advert;
        advert.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
        advert.url = "lan://lobby";
        advert.matchID = 5;
        advert.hasPassword = true;
        joiner.ads.JoinWithPassword(advert, c.password);
        ASSERT_TRUE(RunUntil([&] { return !joiner.heard.joins.empty(); }));
        EXPECT_EQ(joiner.heard.joins[0].result, c.result);
    }
    // Only the last joiner sits at the host.
    ASSERT_EQ(host.match->GetMatchInfo()->stations.size(), 2u);
    Net::MatchPlayerInfo seated;
    // After the loop `user` is still 15, the joiner whose build and password both matched.
    EXPECT_TRUE(host.match->GetPlayer(user, seated));
    EXPECT_GE(seated.slot.slotIndex, 0);
}

TEST_F(MatchJoinTest, TheJoinDataNamesThePersonaAndReadsBack)
{
    AdvMachine& machine = AddMachine(4, Build());
    // The second callback supplies the custom bytes and value, which are expected below as "game"
    // and 12.
    machine.match->SetConnectionCallbacks({},
                                          [](std::vector<uint8_t>& custom, uint32_t& value)
                                          {
                                              custom = {'g', 'a', 'm', 'e'};
                                              value = 12;
                                          });
    Net::PeerPingInfo ping;
    ping.id = 9;
    ping.pingMS = 40;
    Net::PeerAddInfo info;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(machine.match->CreatePeerAddInfo(u"pw", info, bytes, {ping}, {4, 5}, true));
    EXPECT_EQ(info.station.machineName, u"user4");  // the persona, never the computer's name
    ASSERT_EQ(info.station.players.size(), 1u);
    EXPECT_EQ(info.station.players[0].userID, 4u);
    EXPECT_EQ(info.station.players[0].name, u"user4");
    // The build is not an argument of the call; it was set through the advertisement object in
    // AddMachine.
    EXPECT_EQ(info.station.compatibility, Build());
    EXPECT_EQ(info.password, u"pw");
    EXPECT_TRUE(info.stationFlag);
    EXPECT_EQ(info.groupUserIDs, (std::vector<uint64_t>{4, 5}));
    EXPECT_EQ(info.customData, "game");
    EXPECT_EQ(info.customValue, 12u);
    Net::PeerAddInfo read;
    // Decoding into a fresh object shows that the bytes alone carry the station, pings and custom
    // data.
    ASSERT_TRUE(Net::JoinValidation::Decode(bytes, read));
    EXPECT_EQ(read.station, info.station);
    EXPECT_EQ(read.pings, info.pings);
    EXPECT_EQ(read.customData, "game");

    // The capture has to exist before the failing call, or its trace would not be counted.
    testsupport::TraceCapture traces("MatchInternal::CreatePeerAddInfo - ");
    machine.account.selected = false;
    EXPECT_FALSE(machine.match->CreatePeerAddInfo(u"pw", info, bytes, {}, {}, false));
    // `bytes` still held the first call's encoding, so finding it empty shows that a failed call
    // clears old output.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(traces.Count("failed to get local users."), 1u);
}
}  // namespace
