/*
 * Lets a test drive a quick match without a network: the test fills public fields, the code under
 * test reads them through the interface overrides, and what it asks for is appended to a list or
 * counted for the test to check. Host and join requests move the attached match only as far as
 * connecting; the test must then call Connect or set the connection itself and report the outcome
 * to the quick match. The match and statistics objects are held as plain pointers and must outlive
 * their use. The defaults agree with each other: the local user, the sole party member and the
 * first player of a connected match are all user 100.
 */
#pragma once

// What a quick match works with, as small recording fakes: a match whose connection, players
// and description the test sets, the neighbours (party, advertisement search, host and join,
// jobs, messages sent) and a statistics object that keeps the report's values by field name.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/quickmatchneighbours.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/stringtriple.h"

namespace quickmatchtest
{
// A match the test puts in a state.
class FakeMatch : public Net::NoMatch
{
public:
    // FakeNeighbours sets kConnecting on a host or join request, Connect sets kConnected, and
    // DisconnectAsync or a test playing a failed attempt goes back to kIdle.
    enum class Connection
    {
        kIdle,
        kConnecting,
        kConnected,
    };

    using Net::NoMatch::GetMatchInfo;
    // The pointer leads to the live info field, so later edits by the test show through it.
    // Outside kConnected the caller gets null even if info still holds the last match.
    const Net::MatchInfo* GetMatchInfo() const override
    {
        return connection == Connection::kConnected ? &info : nullptr;
    }
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        // Resetting first means that a failed copy leaves an empty description in the caller's
        // object, not the one of an earlier call.
        out.Reset();
        if (connection != Connection::kConnected)
        {
            return false;
        }
        out = info;
        return true;
    }
    // This and the two station lookups below read info whatever the connection is. Leaving does
    // not clear info, so the old players stay visible here until the next Connect.
    void GetPlayers(std::vector<Net::MatchPlayerInfo>& out) const override
    {
        out.clear();
        for (const Net::StationInfo& station : info.stations)
        {
            out.insert(out.end(), station.players.begin(), station.players.end());
        }
    }
    bool GetStationOfPlayer(uint64_t userID, Net::StationInfo& out) const override
    {
        for (const Net::StationInfo& station : info.stations)
        {
            for (const Net::MatchPlayerInfo& player : station.players)
            {
                if (player.userID == userID)
                {
                    out = station;
                    return true;
                }
            }
        }
        return false;
    }
    bool GetLocalStation(Net::StationInfo& out) const override
    {
        if (info.stations.empty())
        {
            return false;
        }
        // The front station counts as the local one, which fits Connect: it puts user 100 on
        // station 1 at the front.
        out = info.stations.front();
        return true;
    }
    void SetPlayerReady(uint64_t userID, bool ready) override
    {
        for (Net::StationInfo& station : info.stations)
        {
            for (Net::MatchPlayerInfo& player : station.players)
            {
                if (player.userID == userID)
                {
                    player.slot.isReady = ready;
                }
            }
        }
        // Counts calls, not changes, so a call for an unknown user counts too. Readying three
        // players one by one gives 3.
        ++readyCalls;
    }
    void DisconnectAsync() override
    {
        ++leaves;
        // The leave is complete when the call returns; a test needs no further step before it sees
        // the match idle.
        connection = Connection::kIdle;
    }
    bool IsIdle() const override { return connection == Connection::kIdle; }
    bool IsConnecting() const override { return connection == Connection::kConnecting; }
    bool IsConnected() const override { return connection == Connection::kConnected; }
    bool IsHost() const override { return host; }

    // A connected match with `playerCount` players on one station each (the first the local
    // one), every station acknowledging `acked`.
    void Connect(uint64_t matchID, uint32_t playerCount, bool isHost, int32_t acked = 1)
    {
        connection = Connection::kConnected;
        host = isHost;
        // Drops the stations of an earlier match, so that connecting twice does not add up
        // players.
        info.Reset();
        info.matchID = matchID;
        // The change number starts at 1, the same as the default of `acked`: by default every
        // station is up to date, while passing 0 leaves all of them one change behind.
        info.changeNumber = 1;
        for (uint32_t i = 0; i < playerCount; ++i)
        {
            Net::StationInfo station;
            station.stationID = i + 1;
            station.ackedChangeNumber = acked;
            Net::MatchPlayerInfo player;
            // Connect(51, 3, true, 0) gives users 100, 101 and 102 on stations 1, 2 and 3, each
            // with acknowledged change 0.
            player.userID = 100 + i;
            player.stationID = station.stationID;
            station.players.push_back(player);
            info.stations.push_back(station);
        }
    }

    Connection connection = Connection::kIdle;
    bool host = false;
    Net::MatchInfo info;
    int leaves = 0;
    int readyCalls = 0;
};

// The neighbours, recording what the quick match asks of them.
class FakeNeighbours : public Net::QuickMatchNeighbours
{
public:
    struct Host
    {
        std::u16string mapName;
        uint32_t matchTypeID = 0;
        std::u16string joinKey;
        std::vector<uint64_t> members;
    };
    struct Join
    {
        Net::AdvertisementInfo advertisement;
        std::u16string joinKey;
        std::vector<uint64_t> members;
    };

    uint64_t FirstPartyID() const override { return 0x50525459; }
    bool IsPartyHost() const override { return leader; }
    void GetPartyMemberIDs(std::vector<uint64_t>& out) const override { out = members; }
    void SetPartyJoinable(bool value) override { joinable.push_back(value); }
    void SendToParty(const std::vector<uint8_t>& message) override { toParty.push_back(message); }
    void SendToPartyHost(const std::vector<uint8_t>& message) override
    {
        toPartyHost.push_back(message);
    }
    bool IsPartyHostStation(uint64_t sender, const void* origin,
                            std::string& hostText) const override
    {
        // The text is filled in on a mismatch too, so a caller that rejects a message can still
        // name the expected host, such as "station 7".
        hostText = "station " + std::to_string(partyHost);
        // Both the sender and the session must match. With the defaults, sender 1 with a null
        // origin passes as the party's host.
        return sender == partyHost && origin == partySession;
    }
    bool IsPartyStation(uint64_t sender, const void* origin) const override
    {
        // Membership is not looked up: any sender but 0 passes as long as the message came over
        // the party's session.
        return sender != 0 && origin == partySession;
    }
    Net::MatchInterface* GetMatch() const override { return match; }
    void SendToMatch(const std::vector<uint8_t>& message) override { toMatch.push_back(message); }
    bool IsMatchHostStation(uint64_t sender, const void*) const override
    {
        // The origin is ignored here, so a test can dispatch a match message from sender 1 with a
        // null origin.
        return sender == matchHost;
    }
    void HostQuickMatch(const std::u16string& mapName, uint32_t matchTypeID,
                        const std::u16string& joinKey,
                        const std::vector<uint64_t>& memberIDs) override
    {
        hosts.push_back({mapName, matchTypeID, joinKey, memberIDs});
        // The request stops at connecting, as a real one would be pending. Nothing here completes
        // it, so the test decides whether it succeeds.
        if (match != nullptr)
        {
            match->connection = FakeMatch::Connection::kConnecting;
        }
    }
    void JoinQuickMatch(const Net::AdvertisementInfo& advertisement, const std::u16string& joinKey,
                        const std::vector<uint64_t>& memberIDs) override
    {
        joins.push_back({advertisement, joinKey, memberIDs});
        if (match != nullptr)
        {
            match->connection = FakeMatch::Connection::kConnecting;
        }
    }
    bool IsSearchRunning() const override { return searchRunning; }
    void RefreshSearch(uint32_t matchTypeID) override { refreshes.push_back(matchTypeID); }
    bool GetSearchResult(uint32_t, std::vector<Net::AdvertisementInfo>& out) const override
    {
        // The list is handed out even when hasResult is false, and it is the same for every match
        // type; a caller has to go by the return value.
        out = listed;
        return hasResult;
    }
    bool IsJobRunning(const char* name) const override
    {
        for (const auto& job : jobs)
        {
            if (job->GetName() == name)
            {
                return true;
            }
        }
        return false;
    }
    // Takes ownership of the raw pointer; the job is destroyed when StepJobs drops it or when this
    // object goes.
    void AddJob(Net::AsyncJob* job) override { jobs.emplace_back(job); }
    bool TraceAutomatchScoring() const override { return traceScoring; }
    bool GetLocalUserID(uint64_t& out) const override
    {
        // The same ID as the default party member and the first player that Connect creates; the
        // three have to change together.
        out = 100;
        return true;
    }
    void GetModIdentity(Net::StringTriple& out) const override
    {
        out.Reset();
        out.dataCRC = 77;
    }
    uint64_t Now() const override { return now; }
    Net::StatsInterface* GetStats() const override { return stats; }

    // Steps the jobs added so far once; drops the finished ones.
    void StepJobs()
    {
        // Works by index because erasing shifts the later jobs down. If the first of two jobs
        // finishes, the second moves to index 0 and is stepped next without advancing i.
        for (size_t i = 0; i < jobs.size();)
        {
            if (jobs[i]->Process() == Net::kJobFinished)
            {
                jobs.erase(jobs.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }

    bool leader = true;
    std::vector<uint64_t> members{100};
    std::vector<bool> joinable;
    std::vector<std::vector<uint8_t>> toParty;
    std::vector<std::vector<uint8_t>> toPartyHost;
    std::vector<std::vector<uint8_t>> toMatch;
    uint64_t partyHost = 1;
    // Only compared by address, never read, so a test can use the address of any local variable as
    // its session.
    const void* partySession = nullptr;
    uint64_t matchHost = 1;
    FakeMatch* match = nullptr;
    std::vector<Host> hosts;
    std::vector<Join> joins;
    bool searchRunning = false;
    std::vector<uint32_t> refreshes;
    // True with an empty `listed` means a search that finished and found nothing, which is a
    // different answer from having no result yet.
    bool hasResult = true;
    std::vector<Net::AdvertisementInfo> listed;
    std::vector<std::unique_ptr<Net::AsyncJob>> jobs;
    bool traceScoring = false;
    uint64_t now = 1000;
    Net::StatsInterface* stats = nullptr;
};

// A statistics object that keeps one report's schema and values.
class FakeStats : public Net::StatsInterface
{
public:
    uint32_t GetServiceValue() override { return 0; }
    bool BeginReport(uint64_t reportID) override
    {
        ++reports;
        lastReportID = reportID;
        // The schema belongs to one report. Without clearing, field numbers of a second report
        // would continue after those of the first.
        fields.clear();
        values.clear();
        return true;
    }
    bool SetReportName(const std::string& name, uint32_t version) override
    {
        reportName = name;
        reportVersion = version;
        return true;
    }
    int32_t AddTable(int32_t, const std::string& name) override
    {
        table = name;
        return 0;
    }
    int32_t AddField(int32_t, const std::string& name, int32_t) override
    {
        fields.push_back(name);
        // The returned number is the field's index in `fields`, which Keep uses to get back from
        // number to name: the first field is 0.
        return static_cast<int32_t>(fields.size()) - 1;
    }
    bool FinishSchema(uint32_t& crc) override
    {
        crc = 1;
        return true;
    }
    bool BeginRow(int32_t) override { return true; }
    bool SetUnsignedInt64(int32_t field, uint64_t value) override
    {
        return Keep(field, static_cast<double>(value));
    }
    bool SetInt64(int32_t field, int64_t value) override
    {
        return Keep(field, static_cast<double>(value));
    }
    // Text values are accepted but not kept, since `values` holds numbers only.
    bool SetString(int32_t, const std::string&) override { return true; }
    bool SetFloat(int32_t field, float value) override { return Keep(field, value); }
    bool SetUnsignedInt(int32_t field, uint32_t value) override { return Keep(field, value); }
    bool SetInt(int32_t field, int32_t value) override { return Keep(field, value); }
    bool EndRow() override { return true; }
    bool EndReport(bool submit) override
    {
        submitted = submit;
        return true;
    }
    void SetServiceValue(uint32_t) override {}
    uint32_t GetLastSubmission() const override { return 0; }
    PostState GetPostState(uint32_t) override { return kPostUnknown; }

    int reports = 0;
    uint64_t lastReportID = 0;
    std::string reportName;
    uint32_t reportVersion = 0;
    std::string table;
    std::vector<std::string> fields;
    std::map<std::string, double> values;
    bool submitted = false;

private:
    bool Keep(int32_t field, double value)
    {
        // Using at() makes a value for a field that was never added throw instead of going
        // unnoticed; a negative number turns into a huge index and throws as well. Setting a field
        // twice keeps the last value.
        values[fields.at(static_cast<size_t>(field))] = value;
        return true;
    }
};
}  // namespace quickmatchtest
