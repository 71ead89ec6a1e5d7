#pragma once

// The leaderboard service on Steam: the local user's statistics read and written through
// ISteamUserStats, the jobs that fetch a user's statistics and store the local user's, and
// the leaderboard download and upload jobs (steamleaderboardjobs.h). It keeps the handles of
// the boards found so far, by name, for the rest of the session, and whether the local user's
// statistics were received (cleared by a failed request for them and by a failed connect).
// Main thread.

#include <cstdint>
#include <map>
#include <string>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/cache.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/safesteamcall.h"
#include "shared/network/steam/steamasyncjob.h"
#include "shared/network/steam/steamcacheasyncjob.h"

namespace Net
{
class SteamLeaderboardService : public LeaderboardService, public AccountListener
{
public:
    SteamLeaderboardService() = default;
    ~SteamLeaderboardService() override = default;

    OwnedJob Create_GetUserStatsAsync(OwnedRequest request) override;
    OwnedJob Create_GetLeaderboardAsync(uint64_t requestId, const std::string& name,
                                        int32_t detailCount, int32_t firstRank, int32_t lastRank,
                                        int32_t requestType) override;
    OwnedJob Create_UploadEntryAsync(uint64_t requestId, const LeaderboardDescription& board,
                                     int32_t uploadType, int32_t score,
                                     const std::vector<int32_t>& details) override;
    OwnedJob Create_UploadEntryAsync(uint64_t requestId, const std::string& name,
                                     int32_t uploadType, int32_t score,
                                     const std::vector<int32_t>& details) override;
    OwnedJob Create_RequestUserStatsExtAsync(uint64_t steamId, uint64_t requestId) override;
    OwnedJob Create_StoreUserStatsExtAsync(uint64_t requestId) override;
    bool GetUserStatsExt(uint64_t steamId, const std::string& name, float& out) override;
    bool GetUserStatsExt(uint64_t steamId, const std::string& name, int32_t& out) override;
    bool UpdateAvgRateStatExt(const std::string& name, float count, double sessionLength) override;
    bool SetUserStatsExt(const std::string& name, float value) override;
    bool SetUserStatsExt(const std::string& name, int32_t value) override;

    // A failed connect clears the local statistics flag.
    void OnAccountEvent(const AccountEvent& event) override;

    // The handle cache.
    bool FindHandle(const std::string& name, SteamLeaderboard_t& out) const;
    void StoreHandle(const std::string& name, SteamLeaderboard_t handle);
    size_t GetHandleCount() const { return m_handles.size(); }

    bool HasLocalStats() const { return m_localStats; }
    void SetLocalStats(bool received) { m_localStats = received; }

private:
    template <class Value>
    bool ReadStat(uint64_t steamId, const std::string& name, Value& out) const;

    std::map<std::string, SteamLeaderboard_t> m_handles;
    bool m_localStats = false;
};

// The user statistics cache's fetch: per-user statistics are read with GetUserStatsExt, so
// every key of the request is given up at once.
class SteamGetUserStatsAsync final : public SteamCacheAsyncJob
{
public:
    explicit SteamGetUserStatsAsync(CacheFetchRequest& request);
    JobState Process() override;
};

// A user's statistics: the local user's through RequestCurrentStats (once per session), another
// user's through RequestUserStats. Ends with ReceivedUserStatsExtEvent.
class SteamRequestUserStatsExtAsync final : public SteamAsyncJob
{
public:
    static constexpr uint32_t kTimeoutMilliseconds = 30000;

    SteamRequestUserStatsExtAsync(SteamLeaderboardService& service, uint64_t steamId,
                                  uint64_t requestId);
    JobState Process() override;
    void OnTimeout() override;

    int32_t GetStep() const { return m_step; }

private:
    void OnUserStatsReceived(UserStatsReceived_t* received);
    // A local request for id 0 takes the logged-in user's id.
    void TakeLocalId();
    JobState End();

    SteamLeaderboardService& m_service;
    CCallback<SteamRequestUserStatsExtAsync, UserStatsReceived_t> m_received;
    int32_t m_step = 0;
    uint64_t m_requestId;
    uint64_t m_steamId;
    uint64_t m_gameId = 0;
    SafeSteamCall<UserStatsReceived_t> m_call;
    bool m_local;
};

// Sends the local user's written statistics. Ends with StoredUserStatsExtEvent.
class SteamStoreUserStatsExtAsync final : public SteamAsyncJob
{
public:
    static constexpr uint32_t kTimeoutMilliseconds = 10000;

    explicit SteamStoreUserStatsExtAsync(uint64_t requestId);
    JobState Process() override;
    void OnTimeout() override;

    int32_t GetStep() const { return m_step; }

private:
    void OnUserStatsStored(UserStatsStored_t* stored);
    JobState End();

    CCallback<SteamStoreUserStatsExtAsync, UserStatsStored_t> m_stored;
    int32_t m_step = 0;
    uint64_t m_requestId;
    uint64_t m_gameId = 0;
};
}  // namespace Net
