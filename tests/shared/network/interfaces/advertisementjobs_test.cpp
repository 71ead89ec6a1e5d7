// The advertisement object over real sessions on the datagram hub: the host operations and the
// host job, the join operations and the join job with its results, the lobby updates of an
// online host, the local-network list between machines and the session event dispatch.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/assist/messagebuffer.h"
#include "shared/network/core/hostasync.h"
#include "shared/network/core/joinasync.h"
#include "shared/network/interfaces/advertisementmachine.h"
#include "support/fatalmessage.h"
#include "support/tracecapture.h"

namespace
{
using advertisementtest::AdvMachine;
using advertisementtest::BareHost;
using Net::HostEvent;
using Net::JoinEvent;

class AdvertisementJobsTest : public ::testing::Test
{
protected:
    AdvertisementJobsTest() : hub(clock, 29), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
    }
    ~AdvertisementJobsTest() override
    {
        machines.clear();
        bareHosts.clear();
        Net::NetworkClock::Install(nullptr);
    }

    AdvMachine& AddMachine(uint64_t user)
    {
        machines.push_back(std::make_unique<AdvMachine>(hub, user));
        return *machines.back();
    }
    BareHost& AddBareHost()
    {
        bareHosts.push_back(std::make_unique<BareHost>(hub));
        return *bareHosts.back();
    }
    void Step(uint32_t ms = 20)
    {
        clock.Advance(ms);
        for (auto& host : bareHosts)
        {
            host->Step();
        }
        for (auto& machine : machines)
        {
            machine->Step();
        }
    }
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
        return done();
    }
    // Hosts through the operation the test names and waits for the host event.
    const HostEvent& HostAndWait(AdvMachine& machine)
    {
        EXPECT_TRUE(RunUntil([&] { return !machine.heard.hosts.empty(); }));
        return machine.heard.hosts.back();
    }
    // An advertisement of a local-network match at `url`.
    static Net::AdvertisementInfo LanAdvert(const std::string& url)
    {
        Net::AdvertisementInfo info;
        info.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
        info.url = url;
        info.matchID = 5;
        return info;
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    std::vector<std::unique_ptr<BareHost>> bareHosts;
    std::vector<std::unique_ptr<AdvMachine>> machines;
};

// Each host operation fills the description the match core gets: an empty password still asks
// for one, the quick match's is ranked with eight places, and the slot table is rebuilt.
TEST_F(AdvertisementJobsTest, HostOperationsFillTheDescription)
{
    enum Operation
    {
        kHost,
        kHostPrivate,
        kHostWithPassword,
        kHostQuickMatch,
    };
    const struct
    {
        Operation operation;
        std::u16string password;
        uint32_t serviceType;
        std::u16string sessionName;
        uint32_t maxPlayers;
        int32_t matchType;
        bool hasPassword, isPrivate, isRanked;
        uint32_t matchTypeID;
    } cases[] = {
        {kHost, u"", 1, u"Open", 6, 3, false, false, false, 0},
        {kHostPrivate, u"", 1, u"Closed", 4, 2, false, true, false, 0},
        {kHostWithPassword, u"", 1, u"Guarded", 2, 1, true, false, false, 0},
        {kHostWithPassword, u"pw", 1, u"Guarded", 2, 1, true, false, false, 0},
        {kHostQuickMatch, u"qm", 0, u"QM", 8, -1, true, false, true, 12},
    };
    uint64_t user = 100;
    for (const auto& c : cases)
    {
        AdvMachine& machine = AddMachine(++user);
        machine.platform.lobbyID = 4242;
        Net::StringTriple build;
        build.modVersion = "6123";
        build.dataCRC = 7;
        machine.ads.SetCompatibilityInfo(build);
        switch (c.operation)
        {
            case kHost:
                machine.ads.Host(c.serviceType, c.sessionName, u"map", c.maxPlayers, c.matchType,
                                 {});
                break;
            case kHostPrivate:
                machine.ads.HostPrivate(c.serviceType, c.sessionName, u"map", c.maxPlayers,
                                        c.matchType);
                break;
            case kHostWithPassword:
                machine.ads.HostWithPassword(c.serviceType, c.sessionName, u"map", c.maxPlayers,
                                             c.matchType, c.password);
                break;
            case kHostQuickMatch:
                machine.ads.HostQuickMatch(u"map", c.matchTypeID, c.password, {user});
                break;
        }
        const HostEvent& event = HostAndWait(machine);
        SCOPED_TRACE(std::string(c.sessionName.begin(), c.sessionName.end()));
        EXPECT_EQ(event.result, HostEvent::R_Success);
        EXPECT_EQ(event.succeeded, 1);
        const Net::MatchInfo* info = machine.match->GetMatchInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->sessionName, c.sessionName);
        EXPECT_EQ(info->serviceType, c.serviceType);
        EXPECT_EQ(info->maxPlayerCount, c.maxPlayers);
        EXPECT_EQ(info->matchType, c.matchType);
        EXPECT_EQ(info->hasPassword, c.hasPassword);
        EXPECT_EQ(info->isPrivate, c.isPrivate);
        EXPECT_EQ(info->isRanked, c.isRanked);
        EXPECT_EQ(info->matchTypeID, c.matchTypeID);
        EXPECT_EQ(info->password, c.password);
        EXPECT_EQ(info->hostUserID, user);
        EXPECT_EQ(info->compatibility, build);
        EXPECT_EQ(info->matchState, Net::AdvertisementInfo::kStateSetup);
        ASSERT_EQ(info->slots.size(), c.maxPlayers);
        // Reset slots, of which the host's own player has taken the first.
        for (size_t index = 0; index < info->slots.size(); ++index)
        {
            EXPECT_EQ(info->slots[index].slotIndex, static_cast<int32_t>(index));
            EXPECT_EQ(info->slots[index].userID, index == 0 ? user : 0u);
        }
        // The host's own station: its join data says whether the match is ranked.
        ASSERT_EQ(info->stations.size(), 1u);
        EXPECT_EQ(info->stations[0].stationFlag, c.isRanked ? 0 : 1);
        EXPECT_EQ(event.advertisement.sessionName, c.sessionName);
        EXPECT_EQ(machine.platform.hostOutcomes, std::vector<bool>{true});
        EXPECT_TRUE(machine.match->IsHost());
        EXPECT_FALSE(machine.ads.IsHostRunning());
    }
}

// A player of the current match gets the session's ping to its station, read again at most
// every two seconds.
TEST_F(AdvertisementJobsTest, PlayersOfTheMatchGetTheSessionPing)
{
    AdvMachine& host = AddMachine(1);
    host.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(host).result, HostEvent::R_Success);
    AdvMachine& joiner = AddMachine(2);
    joiner.platform.joinUrl = host.Address();
    joiner.ads.Join(LanAdvert(host.Address()));
    ASSERT_TRUE(RunUntil([&] { return host.match->GetMatchInfo()->stations.size() == 2; }));
    for (int step = 0; step < 100; ++step)
    {
        Step();
    }
    // The joiner's station holds user 2 (its join data names no player of its own).
    Net::StationInfo& station = host.match->GetMatchInfo()->stations[1];
    const auto peer = static_cast<uint16_t>(station.stationID);
    Net::MatchPlayerInfo player;
    player.userID = 2;
    player.stationID = station.stationID;
    station.players.push_back(player);
    const uint32_t measured = host.Session().GetPingForPeer(peer);

    Net::AdvertisementInfo info;
    info.hostUserID = 1;
    info.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    Net::MatchSlotInfo slot;
    slot.userID = 2;
    info.slots = {slot};
    host.ads.RefreshSlotPings(info);
    EXPECT_EQ(info.slots[0].currentPingMS, measured);
    EXPECT_EQ(info.slots[0].pingTime, Net::NetworkClock::CalendarNow());
    info.slots[0].currentPingMS = 777;  // what the last read gave
    host.ads.RefreshSlotPings(info);
    EXPECT_EQ(info.slots[0].currentPingMS, 777);
    for (int step = 0; step < 100; ++step)
    {
        Step();
    }
    host.ads.RefreshSlotPings(info);
    EXPECT_EQ(info.slots[0].currentPingMS, host.Session().GetPingForPeer(peer));
    EXPECT_FALSE(info.slots[0].pingEstimated);
}

// A join the host admits ends once the host seated the player, with the password presented;
// the host's refusals arrive as their results.
TEST_F(AdvertisementJobsTest, HostSeatsOrRefusesTheJoiner)
{
    const struct
    {
        const char* what;
        std::u16string hostPassword;
        bool presents;
        std::u16string password;
        uint32_t joinerDataCRC;
        int32_t result;
    } cases[] = {
        {"open match", u"", false, u"", 0, JoinEvent::R_Success},
        {"right password", u"pw", true, u"pw", 0, JoinEvent::R_Success},
        // The host names a wrong password "match cannot be joined manually" (112).
        {"wrong password", u"pw", true, u"nope", 0, JoinEvent::R_NotJoinable},
        {"other data", u"", false, u"", 99, JoinEvent::R_DataCRCMismatch},
    };
    uint64_t user = 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AdvMachine& host = AddMachine(++user);
        if (c.hostPassword.empty())
        {
            host.ads.Host(1, u"lan", u"map", 4, 0, {});
        }
        else
        {
            host.ads.HostWithPassword(1, u"lan", u"map", 4, 0, c.hostPassword);
        }
        ASSERT_EQ(HostAndWait(host).result, HostEvent::R_Success);
        AdvMachine& joiner = AddMachine(++user);
        Net::StringTriple build;
        build.dataCRC = c.joinerDataCRC;
        joiner.ads.SetCompatibilityInfo(build);
        joiner.platform.joinUrl = host.Address();
        if (c.presents)
        {
            joiner.ads.JoinWithPassword(LanAdvert("lan://lobby"), c.password);
        }
        else
        {
            joiner.ads.Join(LanAdvert("lan://lobby"));
        }
        ASSERT_TRUE(RunUntil([&] { return !joiner.heard.joins.empty(); }));
        const JoinEvent& event = joiner.heard.joins[0];
        EXPECT_EQ(event.result, c.result);
        EXPECT_EQ(event.succeeded, c.result == JoinEvent::R_Success ? 1 : 0);
        EXPECT_EQ(event.advertisement.url, host.Address());
        Net::MatchPlayerInfo player;
        if (c.result == JoinEvent::R_Success)
        {
            ASSERT_NE(joiner.match->GetMatchInfo(), nullptr);
            EXPECT_EQ(joiner.match->GetMatchInfo()->password, c.password);
            EXPECT_TRUE(joiner.match->GetPlayer(user, player));
            EXPECT_TRUE(host.match->GetPlayer(user, player));
            EXPECT_TRUE(joiner.match->IsConnected());
        }
        else
        {
            EXPECT_EQ(joiner.match->GetMatchInfo(), nullptr);
            EXPECT_FALSE(host.match->GetPlayer(user, player));
        }
    }
}

// A platform without lobby entry: a local-network match is joined at its own address, an
// online one fails as a server call.
TEST_F(AdvertisementJobsTest, WithoutLobbyEntryOnlyLocalNetworkMatchesAreJoined)
{
    AdvMachine& host = AddMachine(1);
    host.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(host).result, HostEvent::R_Success);
    for (const uint32_t serviceType : {1u, 0u})
    {
        AdvMachine& joiner = AddMachine(2 + serviceType);
        joiner.platform.joinsLobbies = false;
        Net::AdvertisementInfo advertisement = LanAdvert(host.Address());
        advertisement.serviceType = serviceType;
        joiner.ads.Join(advertisement);
        ASSERT_TRUE(RunUntil([&] { return !joiner.heard.joins.empty(); }));
        EXPECT_EQ(joiner.heard.joins[0].result,
                  serviceType == 1 ? JoinEvent::R_Success : JoinEvent::R_ServerCallFailed)
            << serviceType;
    }
}

// While the match is being left neither a join nor a host starts.
TEST_F(AdvertisementJobsTest, NothingStartsWhileTheMatchIsLeft)
{
    AdvMachine& machine = AddMachine(1);
    machine.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(machine).result, HostEvent::R_Success);
    machine.match->DisconnectAsync();
    machine.ads.Join(LanAdvert("lan://127.0.0.1:1"));
    machine.ads.Host(1, u"next", u"map", 4, 0, {});
    Step();
    ASSERT_EQ(machine.heard.joins.size(), 1u);
    EXPECT_EQ(machine.heard.joins[0].result, JoinEvent::R_Disconnecting);
    ASSERT_EQ(machine.heard.hosts.size(), 2u);
    EXPECT_EQ(machine.heard.hosts[1].result, HostEvent::R_Disconnecting);
    EXPECT_EQ(machine.platform.joinJobs, 0);
    EXPECT_EQ(machine.platform.hostJobs, 1);
    EXPECT_EQ(machine.platform.hostOutcomes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(RunUntil([&] { return machine.match->IsIdle(); }));
}

// A join by invitation marks the joiner's station in the host's description; a plain join
// does not.
TEST_F(AdvertisementJobsTest, InvitationFlagReachesTheHostsStation)
{
    AdvMachine& host = AddMachine(1);
    host.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(host).result, HostEvent::R_Success);
    AdvMachine& invited = AddMachine(2);
    invited.platform.joinUrl = host.Address();
    invited.ads.JoinByInvitation(LanAdvert(host.Address()));
    AdvMachine& plain = AddMachine(3);
    plain.platform.joinUrl = host.Address();
    plain.ads.Join(LanAdvert(host.Address()));
    ASSERT_TRUE(RunUntil([&] { return host.match->GetMatchInfo()->stations.size() == 3; }));
    const auto& stations = host.match->GetMatchInfo()->stations;
    const auto flagOf = [&](const AdvMachine& machine)
    {
        for (const Net::StationInfo& station : stations)
        {
            if (station.stationID == machine.Session().GetLocalPeerId())
            {
                return static_cast<int>(station.stationFlag);
            }
        }
        return -1;
    };
    EXPECT_EQ(flagOf(invited), 1);
    EXPECT_EQ(flagOf(plain), 0);

    // The session's events reach the match through the advertisement object's step: the
    // host's description arrives as game data, and a machine that leaves is removed.
    EXPECT_TRUE(RunUntil(
        [&]
        {
            const Net::MatchInfo* own = invited.match->GetMatchInfo();
            return own != nullptr && own->stations.size() == 3 &&
                   own->changeNumber == host.match->GetMatchInfo()->changeNumber;
        }));
    plain.Session().Disconnect({999, "User_Disconnect"});
    EXPECT_TRUE(RunUntil([&] { return host.match->GetMatchInfo()->stations.size() == 2; }));
}

// The host job's results: hosting again while hosting, a second host job, a host while a join
// runs, an online host that got no lobby, and a local-network host that needs none.
TEST_F(AdvertisementJobsTest, HostResultsAndWhatTheyLeave)
{
    AdvMachine& lan = AddMachine(1);
    lan.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(lan).result, HostEvent::R_Success);
    // A local-network host has no lobby id of its own: the address's identifier names it, and
    // the published change number stays where the host operation set it.
    EXPECT_EQ(lan.match->GetMatchInfo()->matchID,
              testsupport::HubAddress::Parse(lan.Address())->GetIdentifier());
    EXPECT_EQ(lan.ads.GetPublishedChangeNumber(), 0);
    lan.ads.Host(1, u"again", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(lan).result, HostEvent::R_Success);
    EXPECT_EQ(lan.heard.hosts.back().advertisement.sessionName, u"lan");
    EXPECT_EQ(lan.match->GetMatchInfo()->sessionName, u"lan");

    // A machine in another host's match hosts nothing.
    AdvMachine& guest = AddMachine(5);
    guest.platform.joinUrl = lan.Address();
    guest.ads.Join(LanAdvert(lan.Address()));
    ASSERT_TRUE(RunUntil([&] { return !guest.heard.joins.empty(); }));
    ASSERT_EQ(guest.heard.joins[0].result, JoinEvent::R_Success);
    guest.ads.Host(1, u"mine", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(guest).result, HostEvent::R_InMatch);
    EXPECT_EQ(guest.match->GetMatchInfo()->sessionName, u"lan");
    EXPECT_FALSE(guest.match->IsHost());

    AdvMachine& twice = AddMachine(2);
    twice.ads.Host(1, u"first", u"map", 4, 0, {});
    twice.ads.Host(1, u"second", u"map", 4, 0, {});
    ASSERT_TRUE(RunUntil([&] { return twice.heard.hosts.size() == 2; }));
    // The one added first steps first and finds the other unfinished.
    EXPECT_EQ(twice.heard.hosts[0].result, HostEvent::R_HostInProgress);
    EXPECT_EQ(twice.heard.hosts[1].result, HostEvent::R_Success);
    EXPECT_EQ(twice.match->GetMatchInfo()->sessionName, u"second");

    AdvMachine& joining = AddMachine(3);
    joining.platform.joinSteps = 1000;  // the lobby entry never ends
    joining.ads.Join(LanAdvert(lan.Address()));
    Step();
    joining.ads.Host(1, u"host", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(joining).result, HostEvent::R_JoinInProgress);
    EXPECT_FALSE(joining.heard.hosts.back().succeeded);

    AdvMachine& noLobby = AddMachine(4);
    noLobby.ads.Host(0, u"online", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(noLobby).result, HostEvent::R_OnlineHostFailed);
    EXPECT_EQ(noLobby.match->GetMatchInfo(), nullptr);
    EXPECT_EQ(noLobby.platform.hostOutcomes, std::vector<bool>{false});
    EXPECT_TRUE(RunUntil([&] { return noLobby.match->IsIdle(); }));
}

// After an online host completes, each change of the description starts one lobby update at
// the next new second, and another in every later second while the published number stays
// behind; none while in game or for a local-network match.
TEST_F(AdvertisementJobsTest, OnlineHostUpdatesItsLobbyOnceASecondWhileBehind)
{
    AdvMachine& online = AddMachine(1);
    online.platform.lobbyID = 777;
    online.ads.Host(0, u"online", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(online).result, HostEvent::R_Success);
    // Nothing while the host job ran; the published number is the one the lobby was made with.
    EXPECT_TRUE(online.platform.updates.empty());
    const int32_t published = online.ads.GetPublishedChangeNumber();
    EXPECT_GT(published, 0);
    ASSERT_EQ(online.match->GetMatchInfo()->matchID, 777u);

    // The host's own station came in after the lobby was made: one update in each new second.
    const int32_t seated = online.match->GetMatchInfo()->changeNumber;
    ASSERT_GT(seated, published);
    for (int step = 0; step < 150; ++step)  // three seconds
    {
        Step();
    }
    EXPECT_EQ(online.platform.updates, (std::vector<int32_t>{seated, seated, seated}));

    online.platform.updates.clear();
    online.match->SetMapName(u"other");
    const int32_t changed = online.match->GetMatchInfo()->changeNumber;
    ASSERT_GT(changed, seated);
    for (int step = 0; step < 50; ++step)
    {
        Step();
    }
    EXPECT_EQ(online.platform.updates, std::vector<int32_t>{changed});
    EXPECT_EQ(online.ads.GetPublishedChangeNumber(), published);

    online.platform.updates.clear();
    online.match->SetMatchState(Net::MatchInterface::kStateInGame);
    for (int step = 0; step < 150; ++step)
    {
        Step();
    }
    EXPECT_TRUE(online.platform.updates.empty());
    // Once the match is left the published number goes back to 0.
    online.match->DisconnectAsync();
    ASSERT_TRUE(RunUntil([&] { return online.match->IsIdle(); }));
    Step();
    EXPECT_EQ(online.ads.GetPublishedChangeNumber(), 0);

    AdvMachine& lan = AddMachine(2);
    lan.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(lan).result, HostEvent::R_Success);
    lan.match->SetMapName(u"other");
    for (int step = 0; step < 150; ++step)
    {
        Step();
    }
    EXPECT_TRUE(lan.platform.updates.empty());
}

// Joins refused before they begin: while a host job runs, and the first of two joins added
// together (which finds the other unfinished); the other goes on.
TEST_F(AdvertisementJobsTest, JoinsRefusedAtTheirFirstStep)
{
    AdvMachine& hosting = AddMachine(1);
    hosting.platform.hostSteps = 1000;  // the lobby is never made
    hosting.ads.Host(1, u"lan", u"map", 4, 0, {});
    Step();
    hosting.ads.Join(LanAdvert("lan://127.0.0.1:1"));
    ASSERT_TRUE(RunUntil([&] { return !hosting.heard.joins.empty(); }));
    EXPECT_EQ(hosting.heard.joins[0].result, JoinEvent::R_Hosting);
    EXPECT_EQ(hosting.heard.joins[0].resultName, "JoinEvent::R_Hosting");
    EXPECT_EQ(hosting.platform.joinJobs, 0);
    // The refused join leaves the host job's description alone.
    EXPECT_NE(hosting.match->GetMatchInfo(), nullptr);

    BareHost& host = AddBareHost();
    AdvMachine& joiner = AddMachine(2);
    joiner.ads.Join(LanAdvert(host.transport.LanText()));
    joiner.ads.JoinWithPassword(LanAdvert(host.transport.LanText()), u"secret");
    Step();
    ASSERT_EQ(joiner.heard.joins.size(), 1u);
    EXPECT_EQ(joiner.heard.joins[0].result, JoinEvent::R_JoinInProgress);
    EXPECT_EQ(joiner.platform.joinedPasswords, std::vector<std::u16string>{u"secret"});
    EXPECT_TRUE(joiner.ads.IsJoinRunning());

    // A machine already in a match (here hosting one) joins no other.
    AdvMachine& inMatch = AddMachine(4);
    inMatch.ads.Host(1, u"lan", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(inMatch).result, Net::HostEvent::R_Success);
    inMatch.ads.Join(LanAdvert(host.transport.LanText()));
    Step();
    ASSERT_EQ(inMatch.heard.joins.size(), 1u);
    EXPECT_EQ(inMatch.heard.joins[0].result, JoinEvent::R_InMatch);
    EXPECT_NE(inMatch.match->GetMatchInfo(), nullptr);

    AdvMachine& signedOut = AddMachine(3);
    signedOut.account.selected = false;
    signedOut.ads.JoinByInvitation(LanAdvert(host.transport.LanText()));
    Step();
    ASSERT_EQ(signedOut.heard.joins.size(), 1u);
    EXPECT_EQ(signedOut.heard.joins[0].result, JoinEvent::R_NotLoggedIn);
}

// How each lobby entry, refusal and connection failure ends the join; the host's refusal
// decides over a cancel.
TEST_F(AdvertisementJobsTest, JoinResultsFromTheLobbyAndTheHost)
{
    BareHost& host = AddBareHost();
    const std::string url = host.transport.LanText();
    const struct
    {
        const char* what;
        int32_t lobbyResult;
        std::string lobbyUrl;
        Net::SessionReason refusal;
        bool cancel;
        int32_t result;
    } cases[] = {
        {"lobby gone", 1, url, {0, ""}, false, JoinEvent::R_MatchExpired},
        {"NAT failure", 2, url, {0, ""}, false, JoinEvent::R_NATFailure},
        {"call failed", 3, url, {0, ""}, false, JoinEvent::R_ServerCallFailed},
        {"entry refused", 4, url, {0, ""}, false, JoinEvent::R_NotJoinable},
        {"lobby full", 5, url, {0, ""}, false, JoinEvent::R_NoSlotAvailable},
        {"empty url", 0, "", {0, ""}, false, JoinEvent::R_MatchExpired},
        {"no slot",
         0,
         url,
         {109, "no slot available for this user"},
         false,
         JoinEvent::R_NoSlotAvailable},
        {"not joinable", 0, url, {112, "match is not joinable"}, false, JoinEvent::R_NotJoinable},
        {"other refusal", 0, url, {5, "Session is full"}, false, JoinEvent::R_ConnectFailed},
        // The session gives up connecting: its connection event says timeout.
        {"nobody answers", 0, "lan://127.0.0.1:9", {0, ""}, false, JoinEvent::R_ConnectFailed},
        {"cancelled after 107",
         0,
         url,
         {107, "dataCRC mismatch"},
         true,
         JoinEvent::R_DataCRCMismatch},
    };
    uint64_t user = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        AdvMachine& joiner = AddMachine(++user);
        joiner.platform.joinResult = c.lobbyResult;
        joiner.platform.joinUrl = c.lobbyUrl;
        host.refusal = c.refusal;
        joiner.ads.Join(LanAdvert("lan://lobby"));
        if (c.cancel)
        {
            // The refusal arrived; the join has not stepped since.
            ASSERT_TRUE(RunUntil(
                [&]
                {
                    Net::AsyncJobDriver::JobList joins;
                    joiner.jobs.CollectJobs(joins, Net::JoinAsync::kJobName);
                    return !joins.empty() &&
                           static_cast<Net::JoinAsync*>(joins[0].job)->GetOperationInfo().code ==
                               c.refusal.code;
                }));
            joiner.ads.CancelJoin();
        }
        testsupport::TraceCapture traces;
        ASSERT_TRUE(RunUntil([&] { return !joiner.heard.joins.empty(); }, 70'000));
        const JoinEvent& event = joiner.heard.joins[0];
        if (c.lobbyUrl == "lan://127.0.0.1:9")
        {
            EXPECT_EQ(traces.Matching("JoinAsync - got operation info 1:").size(), 1u);
        }
        EXPECT_EQ(event.result, c.result);
        EXPECT_EQ(event.resultName, JoinEvent::ResultName(c.result));
        EXPECT_FALSE(event.succeeded);
        // A failed join leaves no description behind.
        EXPECT_EQ(joiner.match->GetMatchInfo(), nullptr);
        EXPECT_FALSE(joiner.ads.IsJoinRunning());
    }
}

// Connected, but the host never seats the player: more than 60 seconds later (61 in whole
// seconds) the join disconnects and times out.
TEST_F(AdvertisementJobsTest, HostThatNeverSeatsThePlayerTimesOut)
{
    BareHost& host = AddBareHost();
    AdvMachine& joiner = AddMachine(2);
    joiner.platform.joinUrl = host.transport.LanText();
    joiner.ads.Join(LanAdvert("lan://lobby"));
    ASSERT_TRUE(
        RunUntil([&] { return joiner.Session().GetState() == Net::Session::STATE_CONNECTED; }));
    const int64_t connected = Net::NetworkClock::CalendarNow();
    ASSERT_TRUE(RunUntil([&] { return !joiner.heard.joins.empty(); }, 70'000));
    EXPECT_EQ(joiner.heard.joins[0].result, JoinEvent::R_HostResponseTimeout);
    EXPECT_GE(Net::NetworkClock::CalendarNow() - connected, 60);
    EXPECT_LE(Net::NetworkClock::CalendarNow() - connected, 62);
    EXPECT_TRUE(
        RunUntil([&] { return joiner.Session().GetState() != Net::Session::STATE_CONNECTED; }));
}

// A local-network host's seek answers reach an idle machine's list; its own answers never
// enter its own list.
TEST_F(AdvertisementJobsTest, LocalNetworkHostIsListedByOthersOnly)
{
    AdvMachine& host = AddMachine(1);
    AdvMachine& seeker = AddMachine(2);
    host.ads.Host(1, u"Hub match", u"map", 4, 0, {});
    ASSERT_EQ(HostAndWait(host).result, HostEvent::R_Success);
    std::vector<Net::AdvertisementInfo> list;
    ASSERT_TRUE(RunUntil(
        [&]
        {
            seeker.ads.GetAdvertisements(Net::AdvertisementInterface::kListLocalNetwork, list);
            return !list.empty();
        }));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sessionName, u"Hub match");
    EXPECT_EQ(list[0].url, host.Address());
    EXPECT_EQ(list[0].matchID, host.match->GetMatchInfo()->matchID);
    EXPECT_EQ(list[0].maxPlayerCount, 4u);
    ASSERT_FALSE(seeker.heard.lists.empty());
    EXPECT_EQ(seeker.heard.lists[0].listKind, Net::GetAdvertisementsEvent::kListLocalNetwork);
    // The listed match is joined at its address.
    seeker.platform.joinUrl = list[0].url;
    seeker.ads.Join(list[0]);
    ASSERT_TRUE(RunUntil([&] { return !seeker.heard.joins.empty(); }));
    EXPECT_EQ(seeker.heard.joins[0].result, JoinEvent::R_Success);
    EXPECT_EQ(seeker.match->GetMatchInfo()->sessionName, u"Hub match");

    // The host's own answer, as a seek of its own would bring it.
    MessageBuffer own;
    ASSERT_TRUE(static_cast<const Net::AdvertisementInfo&>(*host.match->GetMatchInfo()).Write(own));
    host.heard.lists.clear();
    host.ads.OnSessionFound(std::unique_ptr<Net::SessionFoundEvent, Net::SessionEventDeleter>(
        new Net::SessionFoundEvent(
            std::make_unique<testsupport::HubAddress>(testsupport::HubAddress::Lan(
                {0x7F000001, static_cast<uint16_t>(host.transport.GetPort())})),
            own.GetBytes(), Net::NetworkClock::CalendarNow())));
    EXPECT_TRUE(host.heard.lists.empty());
    ASSERT_TRUE(host.ads.GetAdvertisements(Net::AdvertisementInterface::kListLocalNetwork, list));
    EXPECT_TRUE(list.empty());
}

// Every connection event reaches every join job and is gone afterwards; an event type the
// session never makes stops the program.
TEST_F(AdvertisementJobsTest, SessionEventsAreHandedOnByType)
{
    AdvMachine& machine = AddMachine(1);
    machine.platform.joinSteps = 1000;
    machine.ads.Join(LanAdvert("lan://lobby"));
    Step();
    machine.ads.HandleSessionEvent(
        Net::SessionEventPtr(new Net::ConnectionEvent({112, "match is not joinable"})));
    machine.ads.HandleSessionEvent(
        Net::SessionEventPtr(new Net::ConnectionEvent(Net::SessionReason::Timeout())));
    Net::AsyncJobDriver::JobList joins;
    machine.jobs.CollectJobs(joins, Net::JoinAsync::kJobName);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(static_cast<Net::JoinAsync*>(joins[0].job)->GetOperationInfo().code, 1);

    class StrangeEvent final : public Net::SessionEvent
    {
    public:
        StrangeEvent() : SessionEvent(static_cast<Type>(99)) {}
    };
    EXPECT_NE(testsupport::FatalMessageOf(
                  [&] { machine.ads.HandleSessionEvent(Net::SessionEventPtr(new StrangeEvent)); })
                  .find("AdvertisementInternal::Process - Unhandled event type for session object"),
              std::string::npos);
}
}  // namespace
