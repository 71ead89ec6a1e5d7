#pragma once

// The Steam advertisement service against the real online service, in this process: the
// service runs on the test's loop over a virtual clock it shares with the clients. Alice is the
// program's client (SteamAPI_Init) with the Steam service set over it; bob (eu), carol (na),
// dave (asia) and frank (sa) are further clients made here, each with its own matchmaking.
// Alice's region eu reaches na at the default distance and asia at the far one.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinematchmaking.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steammatchmaking.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"
#include "services/afl2online/clock.h"
#include "services/afl2online/onlineservice.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"
#include "support/tempfolder.h"

namespace steamtest
{
// What the advertisement service asks of the rest of the network layer, as the test sets it.
class TestNeighbours : public Net::SteamAdvertisementService::Neighbours
{
public:
    bool GetCurrentMatch(Net::MatchInfo& out) const override
    {
        if (!inMatch)
        {
            return false;
        }
        out = match;
        return true;
    }
    bool IsMatchHost() const override { return host; }
    bool GetLocalBuild(Net::StringTriple& out) const override
    {
        out = build;
        return true;
    }
    bool GetPlayerRating(uint64_t userID,
                         Net::SteamAdvertisementService::PlayerRating& out) const override
    {
        const auto found = ratings.find(userID);
        if (found == ratings.end())
        {
            return false;
        }
        out.rating = found->second;
        out.reliability = 0.5;
        out.streak = -2;
        return true;
    }
    bool GetLocalMatchmakingRating(int32_t& rating) const override
    {
        rating = localRating;
        return hasLocalRating;
    }
    bool GetQuickMatchSearch(Net::SteamAdvertisementService::QuickMatchSearch& out) const override
    {
        out = search;
        return polling;
    }
    bool GetMatchTypeTuning(uint32_t, Net::AutomatchTuning& out) const override
    {
        out = tuning;
        return hasTuning;
    }
    void ResetQuickMatchStage(uint32_t iteration) override { stages.push_back(iteration); }
    bool TraceAutomatchScoring() const override { return traceScoring; }

    bool inMatch = false;
    Net::MatchInfo match;
    bool host = false;
    Net::StringTriple build;
    std::map<uint64_t, int32_t> ratings;
    bool polling = false;
    Net::SteamAdvertisementService::QuickMatchSearch search;
    bool hasTuning = false;
    Net::AutomatchTuning tuning;
    std::vector<uint32_t> stages;
    bool hasLocalRating = false;
    int32_t localRating = 0;
    bool traceScoring = false;
};

// The build every test machine runs unless a test says otherwise.
inline Net::StringTriple TestBuild(const std::string& modVersion = "1.0")
{
    Net::StringTriple build;
    build.modName = "ashfall";
    build.modVersion = modVersion;
    build.dataCRC = 0xFFFFFFFFu;
    build.appBinaryCRC = 1234;
    build.modDllCRC = 99;
    return build;
}

// A match description with slots of the given statuses; slot i of a player status holds the
// user `users[i]` when given.
inline Net::MatchInfo TestMatch(const std::vector<int32_t>& statuses,
                                const std::vector<uint64_t>& users = {})
{
    Net::MatchInfo match;
    match.sessionName = u"Ridge at dusk";
    match.mapName = u"ridge";
    match.matchType = 3;
    match.matchTypeID = 0;
    match.options = "KTPV=1";
    match.serviceBlob = std::string("\x01\x02", 2);
    match.serviceType = Net::AdvertisementInfo::kServiceLobby;
    match.matchState = Net::AdvertisementInfo::kStateSetup;
    match.compatibility = TestBuild();
    for (size_t at = 0; at < statuses.size(); ++at)
    {
        Net::MatchSlotInfo slot;
        slot.status = statuses[at];
        slot.userID = at < users.size() ? users[at] : 0;
        slot.slotIndex = static_cast<int32_t>(at);
        match.slots.push_back(slot);
    }
    match.maxPlayerCount = static_cast<uint32_t>(statuses.size());
    return match;
}

class SharedClock : public SteamKit::Clock, public Afl2Online::Clock
{
public:
    int64_t NowMs() override { return now; }
    int64_t NowMs() const override { return now; }
    int64_t NowSeconds() const override { return 1'800'000'000 + now / 1000; }
    int64_t now = 5'000'000;
};

class OnlineLobbyTest : public ::testing::Test
{
protected:
    // Another user's client and matchmaking.
    struct Peer
    {
        std::unique_ptr<SteamKit::Online::OnlineClient> client;
        std::unique_ptr<SteamKit::Online::OnlineMatchmaking> lobbies;
        CSteamID Id() const { return client->GetIdentity().steamID; }
    };

    void SetUp() override
    {
        SteamKit::ClearQueuedCallbacks();
        const std::string seed =
            "region eu close=na far=asia\n"
            "region na close=eu\n"
            "user alice \"Alice\" region=eu country=DE\n"
            "user bob \"Bob\" region=eu country=FR\n"
            "user carol \"Carol\" region=na country=US\n"
            "user dave \"Dave\" region=asia country=JP\n"
            "user frank \"Frank\" region=sa country=BR\n";
        m_service = std::make_unique<Afl2Online::OnlineService>(m_clock);
        std::string error;
        ASSERT_TRUE(m_service->Start(
            {"127.0.0.1:0", m_folder.File("data"), m_folder.Write("seed.txt", seed)}, error))
            << error;
        SteamKit::SetClockForTesting(&m_clock);
        SteamKit::SetOnlineService("127.0.0.1", m_service->GetPort(), "alice");
        SteamKit::SetOnlineWaitHookForTesting(
            [this]
            {
                m_service->RunOnce(0);
                m_clock.now += 5;
            });
        ASSERT_TRUE(SteamAPI_Init());
        for (const char* name : {"bob", "carol", "dave", "frank"})
        {
            Peer& peer = peers[name];
            peer.client = std::make_unique<SteamKit::Online::OnlineClient>(
                "127.0.0.1", m_service->GetPort(), name, SteamKit::GetAppID());
            peer.lobbies = std::make_unique<SteamKit::Online::OnlineMatchmaking>(*peer.client);
            peer.client->Start();
        }
        Run(300);
        ASSERT_TRUE(SteamUser()->BLoggedOn());
        for (auto& [name, peer] : peers)
        {
            ASSERT_TRUE(peer.client->IsLoggedOn()) << name;
        }
        steam = std::make_unique<Net::SteamService>();
        steam->FillServiceSlots();
        ads = dynamic_cast<Net::SteamAdvertisementService*>(steam->GetAdvertisementService());
        ASSERT_NE(ads, nullptr);
        ads->SetNeighbours(&neighbours);
        neighbours.build = TestBuild();
    }

    void TearDown() override
    {
        steam.reset();
        peers.clear();
        SteamAPI_Shutdown();
        SteamKit::SetOnlineService("", 0, "");
        SteamKit::SetOnlineWaitHookForTesting({});
        SteamKit::SetClockForTesting(nullptr);
        if (m_service != nullptr)
        {
            m_service->Stop();
        }
        SteamKit::ClearQueuedCallbacks();
    }

    // Moves the clock on, letting the service, the peers and the Steam service work.
    void Run(int64_t ms = 100)
    {
        for (int64_t done = 0; done < ms; done += 50)
        {
            m_clock.now += 50;
            for (int round = 0; round < 3; ++round)
            {
                m_service->RunOnce(0);
                for (auto& entry : peers)
                {
                    entry.second.client->Pump();
                }
                if (steam != nullptr)
                {
                    steam->Update();
                }
                else
                {
                    SteamAPI_RunCallbacks();
                }
            }
        }
    }

    // Steps the job to its end, running everything between steps; false when it never ends.
    bool Finish(Net::AsyncJob& job, int rounds = 200)
    {
        for (int round = 0; round < rounds; ++round)
        {
            const Net::JobState state = job.Process();
            if (state == Net::kJobFinished)
            {
                return true;
            }
            if (state == Net::kJobWaiting)
            {
                Run(50);
            }
        }
        return false;
    }

    // Waits for a call of any client's matchmaking (their results share one table).
    template <typename Result>
    bool Await(SteamAPICall_t call, Result& result)
    {
        bool failed = true;
        for (int i = 0; i < 40; ++i)
        {
            if (SteamUtils()->GetAPICallResult(call, &result, sizeof(result), Result::k_iCallback,
                                               &failed))
            {
                return !failed;
            }
            Run(50);
        }
        return false;
    }

    // A lobby the peer created and owns.
    CSteamID CreateLobby(Peer& peer, int limit = 8, ELobbyType type = k_ELobbyTypePublic)
    {
        LobbyCreated_t created;
        if (!Await(peer.lobbies->CreateLobby(type, limit), created) ||
            created.m_eResult != k_EResultOK)
        {
            ADD_FAILURE() << "no lobby";
            return {};
        }
        Run();
        return CSteamID(created.m_ulSteamIDLobby);
    }

    // The peer publishes `match` in its lobby as a lobby of `kind` (none: no "type"), through
    // the service's own writer over the peer's matchmaking.
    void Publish(Peer& peer, CSteamID lobby, Net::MatchInfo match, int32_t kind)
    {
        match.matchID = lobby.ToUint64();
        match.url = Net::SteamAddress(peer.Id(), Net::SteamAddress::kChannelMatch).ToString();
        SteamKit::SetMatchmakingForTesting(peer.lobbies.get());
        ads->SetLobbyData(match);
        if (kind != Net::kLobbyKindNone)
        {
            Net::SteamLobbyService::SetAdvertisementType(lobby, kind);
        }
        SteamKit::SetMatchmakingForTesting(nullptr);
        Run();
    }

    // The lobbies a peer's plain list of `kind` shows.
    std::vector<CSteamID> ListAs(Peer& peer, int32_t kind)
    {
        peer.lobbies->AddRequestLobbyListStringFilter(
            Net::LobbyData::kKeyType, Net::LobbyData::KindText(kind), k_ELobbyComparisonEqual);
        peer.lobbies->AddRequestLobbyListDistanceFilter(k_ELobbyDistanceFilterWorldwide);
        LobbyMatchList_t list;
        std::vector<CSteamID> found;
        if (!Await(peer.lobbies->RequestLobbyList(), list))
        {
            ADD_FAILURE() << "no list";
            return found;
        }
        for (uint32_t at = 0; at < list.m_nLobbiesMatching; ++at)
        {
            found.push_back(peer.lobbies->GetLobbyByIndex(static_cast<int>(at)));
        }
        return found;
    }

    CSteamID Alice() const { return Net::SteamService::GetLocalSteamID(); }

    std::map<std::string, Peer> peers;
    std::unique_ptr<Net::SteamService> steam;
    Net::SteamAdvertisementService* ads = nullptr;
    TestNeighbours neighbours;
    CalendarClock calendar;

private:
    testsupport::TempFolder m_folder;
    SharedClock m_clock;
    std::unique_ptr<Afl2Online::OnlineService> m_service;
};
}  // namespace steamtest
