#pragma once

// The Steam leaderboard jobs: reading rows of a named board and posting the local user's score.
// Both resolve the name to a board handle first (the service's handle cache, else a find that
// fills the cache), then make their call and end with one leaderboard event carrying the
// request id. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/steam/steamtypes.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/safesteamcall.h"
#include "shared/network/steam/steamasyncjob.h"

namespace Net
{
class SteamLeaderboardService;

// Board names are 1 to kMaxLeaderboardNameBytes bytes; an upload carries at most
// kMaxLeaderboardDetails details.
inline constexpr size_t kMaxLeaderboardNameBytes = 128;
inline constexpr size_t kMaxLeaderboardDetails = 64;
// Each Steam call of the jobs waits at most this long.
inline constexpr int32_t kLeaderboardCallTimeoutSeconds = 60;

// The failure a statistics job traces: 1 for a call that timed out, else its failure reason.
inline int32_t LeaderboardCallFailure(const SteamCallRecord& call)
{
    return call.GetState() == kSteamCallTimedOut ? 1 : call.GetFailureReason();
}

// Ends with GetSteamLeaderboardEvent.
class SteamGetLeaderboardAsync final : public AsyncJob
{
public:
    SteamGetLeaderboardAsync(SteamLeaderboardService& service, uint64_t requestId, std::string name,
                             int32_t detailCount, int32_t firstRank, int32_t lastRank,
                             int32_t requestType);
    JobState Process() override;

    int32_t GetStep() const { return m_step; }

private:
    void FindLeaderboard();
    void OnFindLeaderboard();
    void RequestDownloadEntries();
    void OnDownloadedEntries();

    SteamLeaderboardService& m_service;
    int32_t m_step = 0;
    std::string m_name;
    int32_t m_detailCount;
    int32_t m_firstRank;
    int32_t m_lastRank;
    int32_t m_requestType;
    SteamLeaderboard_t m_handle = 0;
    uint64_t m_requestId;
    std::vector<LeaderboardEntry> m_entries;
    SafeSteamCall<LeaderboardFindResult_t> m_find;
    SafeSteamCall<LeaderboardScoresDownloaded_t> m_download;
};

// Ends with UploadSteamLeaderboardEvent.
class SteamUploadEntryAsync final : public SteamAsyncJob
{
public:
    static constexpr uint32_t kTimeoutMilliseconds = 60000;

    // On the described board, created when missing.
    SteamUploadEntryAsync(SteamLeaderboardService& service, uint64_t requestId,
                          const LeaderboardDescription& board, int32_t uploadType, int32_t score,
                          std::vector<int32_t> details);
    // On a board that exists.
    SteamUploadEntryAsync(SteamLeaderboardService& service, uint64_t requestId, std::string name,
                          int32_t uploadType, int32_t score, std::vector<int32_t> details);
    JobState Process() override;
    void OnTimeout() override;

    int32_t GetStep() const { return m_step; }

private:
    void CheckValidity(int32_t uploadType);
    void FindLeaderboard();
    void OnFindLeaderboard();
    void RequestUploadEntry();
    void OnUploadEntry();
    JobState End();

    SteamLeaderboardService& m_service;
    int32_t m_step = 0;
    std::string m_name;
    bool m_findOrCreate = false;
    std::string m_createName;
    int32_t m_sortMethod = 0;
    int32_t m_displayType = 0;
    int32_t m_score;
    int32_t m_uploadMethod = k_ELeaderboardUploadScoreMethodNone;
    std::vector<int32_t> m_details;
    SteamLeaderboard_t m_handle = 0;
    uint64_t m_requestId;
    int32_t m_outScore = 0;
    int32_t m_outChanged = 0;
    int32_t m_outRankNew = 0;
    int32_t m_outRankPrevious = 0;
    SafeSteamCall<LeaderboardFindResult_t> m_find;
    SafeSteamCall<LeaderboardScoreUploaded_t> m_upload;
};
}  // namespace Net
