/*
 * Stands in for the online side of the statistics, with all its parts held by value in
 * StatsNetwork, which hands out plain pointers that are good only while it lives. Leaderboard
 * requests go through a real LeaderboardInternal to the recording store, and their jobs wait in
 * the shared driver until Update or DispatchEvents steps it. A test therefore sets the public
 * switches first, makes its calls, steps the jobs and then looks at the recorded uploads.
 */
#pragma once

// The network manager a statistics test installs: a connected account with one signed-in
// user, the offline statistics store that can refuse writes and keeps every upload, and a
// match service whose current match is on a chosen map (or that has none).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace testsupport
{
class OnlineAccount final : public Net::LocalAccount
{
public:
    OnlineAccount(uint64_t userId, std::u16string name)
        : Net::LocalAccount({}), m_userId(userId), m_name(std::move(name))
    {
    }
    bool IsConnected() const override { return true; }
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        // The output is filled for every index, but only index 0 returns true, so the return value
        // decides whether a user is signed in there.
        out = {m_userId, m_name, false};
        return userIndex == 0;
    }

private:
    uint64_t m_userId;
    std::u16string m_name;
};

class RecordingStore final : public Net::OfflineLeaderboard
{
public:
    struct Upload
    {
        std::string leaderboard;
        int32_t method = -1;
        int32_t score = 0;
        std::vector<int32_t> details;
    };

    using OfflineLeaderboard::Create_UploadEntryAsync;
    using OfflineLeaderboard::OfflineLeaderboard;
    using OfflineLeaderboard::SetUserStatsExt;
    // Integer writes of the refused names (of every name with `refuseAll`) fail.
    bool SetUserStatsExt(const std::string& name, int32_t value) override
    {
        // A refused name ends the expression before the base call, so the offline store never sees
        // that write and keeps its earlier value.
        return !refuseAll && refused.count(name) == 0 &&
               OfflineLeaderboard::SetUserStatsExt(name, value);
    }
    Net::OwnedJob Create_UploadEntryAsync(uint64_t requestId, const std::string& leaderboard,
                                          int32_t method, int32_t score,
                                          const std::vector<int32_t>& details) override
    {
        // Recorded when the upload is asked for, before its job has run, so an entry shows the
        // request and not its success.
        uploads.push_back({leaderboard, method, score, details});
        return OfflineLeaderboard::Create_UploadEntryAsync(requestId, leaderboard, method, score,
                                                           details);
    }
    // Board names in the order of the calls; a board uploaded to twice appears twice.
    std::vector<std::string> UploadedBoards() const
    {
        std::vector<std::string> boards;
        for (const Upload& upload : uploads)
        {
            boards.push_back(upload.leaderboard);
        }
        return boards;
    }

    std::set<std::string> refused;
    bool refuseAll = false;
    // Nothing here clears this list, so it covers the store's whole life unless a test empties it.
    std::vector<Upload> uploads;
};

class MatchOnMap final : public Net::NoMatch
{
public:
    bool CopyMatchInfo(Net::MatchInfo& out) const override
    {
        // Without a map the output is left untouched. With one, only the map name is set and the
        // other fields keep what the caller had in them.
        if (!map)
        {
            return false;
        }
        out.mapName = *map;
        return true;
    }
    bool IsHost() const override { return true; }
    bool GetLocalPeer(Net::StationInfo&) const override { return false; }
    bool GetPeerInfo(uint64_t, Net::StationInfo&) const override { return false; }
    bool GetLocalStation(Net::StationInfo&) const override { return false; }
    bool GetMembers(std::vector<Net::MatchPlayerInfo>&) const override { return false; }
    void SetSlotRandomRaceAndHero(int32_t, uint8_t, uint8_t) override {}
    void ResetSlot(int32_t) override {}

    std::optional<std::u16string> map = u"survive01";  // none: no match
};

// Steps the jobs once, so that the answers asked for so far reach the listeners; returns how
// many jobs ran.
inline size_t RunJobs(Net::AsyncJobDriver& jobs)
{
    // The list is collected before the step, so the count does not include jobs that listeners
    // queue while it runs.
    Net::AsyncJobDriver::JobList running;
    jobs.CollectJobs(running, nullptr);
    jobs.Step(false);
    return running.size();
}

class StatsNetwork final : public Net::NetworkManager
{
public:
    StatsNetwork(const std::filesystem::path& folder, uint64_t userId, std::u16string name)
        : account(userId, std::move(name)), store(folder)
    {
    }
    void Update() override { DispatchEvents(); }
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    // There is no user service, so code under test has to cope with null here.
    Net::UserService* GetUserService() override { return nullptr; }
    Net::AccountInterface* GetAccountInterface() override { return &account; }
    Net::LeaderboardInterface* GetLeaderboardInterface() override { return &leaderboard; }
    size_t DispatchEvents() { return RunJobs(jobs); }

    OnlineAccount account;
    RecordingStore store;
    Net::AsyncJobDriver jobs;
    // Holds the addresses of the store and the driver, so it is declared after both: members are
    // built in this order and destroyed in reverse.
    Net::LeaderboardInternal leaderboard{&store, &jobs};
    MatchOnMap match;
};
}  // namespace testsupport
