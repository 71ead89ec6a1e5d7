#pragma once

// The Steam client's user statistics: the local user's statistics and achievements (asked for
// once with RequestCurrentStats, then read and written locally and sent together by
// StoreStats), other users' statistics, and leaderboards. The asynchronous calls answer with a
// call result (SteamAPICall_t, steamcallbacks.h) or a callback (steamtypes.h). Names are UTF-8.
// Null while no Steam client runs; offline every call fails (no statistics, no call made).

#include <cstdint>

#include "kits/steam/steamtypes.h"

class ISteamUserStats
{
public:
    virtual ~ISteamUserStats() = default;

    // Asks the service for the local user's statistics and achievements: UserStatsReceived_t.
    // False when the call cannot be made (not logged on).
    virtual bool RequestCurrentStats() = 0;
    // The local user's statistics (after UserStatsReceived_t); false for an unknown name or a
    // statistic of the other type.
    virtual bool GetStat(const char* name, int32_t* data) = 0;
    virtual bool GetStat(const char* name, float* data) = 0;
    // Local writes, sent by StoreStats.
    virtual bool SetStat(const char* name, int32_t data) = 0;
    virtual bool SetStat(const char* name, float data) = 0;
    // Adds `countThisSession` over `sessionLength` seconds to an average-rate statistic.
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession,
                                   double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    // The achieved flag and the time it was achieved (seconds since 1970, 0 when not).
    virtual bool GetAchievementAndUnlockTime(const char* name, bool* achieved,
                                             uint32_t* unlockTime) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Sends the local changes: UserStatsStored_t.
    virtual bool StoreStats() = 0;
    // An image handle of the achievement's icon (ISteamUtils::GetImageRGBA); 0 when there is
    // none yet (UserAchievementIconFetched_t follows when one arrives).
    virtual int GetAchievementIcon(const char* name) = 0;
    // "name" or "desc" of an achievement; "" when unknown. Valid until the next call.
    virtual const char* GetAchievementDisplayAttribute(const char* name, const char* key) = 0;

    // Another user's statistics: call result UserStatsReceived_t.
    virtual SteamAPICall_t RequestUserStats(CSteamID user) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, int32_t* data) = 0;
    virtual bool GetUserStat(CSteamID user, const char* name, float* data) = 0;

    // Call result LeaderboardFindResult_t.
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name,
                                                   ELeaderboardSortMethod sortMethod,
                                                   ELeaderboardDisplayType displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    // The number of entries of a board as its last find answered; 0 for a board not found.
    virtual int GetLeaderboardEntryCount(SteamLeaderboard_t board) = 0;
    // Call result LeaderboardScoresDownloaded_t. Global and around-user ranges are ranks
    // (around the user: offsets from the user's rank, -10 to 10 for ten either side).
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board,
                                                      ELeaderboardDataRequest request,
                                                      int rangeStart, int rangeEnd) = 0;
    // One row of a download; `details` receives at most `detailsMax` of its details.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                               LeaderboardEntry_t* entry, int32_t* details,
                                               int detailsMax) = 0;
    // Call result LeaderboardScoreUploaded_t.
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board,
                                                  ELeaderboardUploadScoreMethod method,
                                                  int32_t score, const int32_t* details,
                                                  int detailCount) = 0;

    // How many users are online now: call result NumberOfCurrentPlayers_t.
    virtual SteamAPICall_t GetNumberOfCurrentPlayers() = 0;
};

ISteamUserStats* SteamUserStats();

namespace SteamKit
{
// Tests: answer with this interface (not owned); null removes it again.
void SetUserStatsForTesting(ISteamUserStats* stats);
}  // namespace SteamKit
