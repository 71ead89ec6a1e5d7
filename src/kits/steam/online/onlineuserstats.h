#pragma once

// ISteamUserStats of the online client (steamuserstats.h) over the service's statistics,
// achievements and leaderboards. Nothing blocks: every call to the service is sent and its
// answer taken by the client's pump, which posts the callback or completes the call result.
//
// The local user's statistics and achievements are a copy received by RequestCurrentStats
// (every entry of the service's catalog, with its type and display texts): reads and writes go
// to the copy, a name the catalog lacks or a statistic of the other type fails, and StoreStats
// sends what changed since the last store. Other users' statistics are kept as RequestUserStats
// received them. Leaderboard handles are the service's board ids; a board's entry count is the
// one its last find answered; the rows of the last kMaxDownloads downloads are kept for
// GetDownloadedLeaderboardEntry.
//
// Average-rate statistics keep the whole count and length: UpdateAvgRateStat adds to both and
// GetStat (float) answers count / length. Achievements have no icons (GetAchievementIcon
// answers 0 and no UserAchievementIconFetched_t follows).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamuserstats.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineUserStats : public ISteamUserStats
{
public:
    static constexpr size_t kMaxDownloads = 16;

    explicit OnlineUserStats(OnlineClient& client);
    ~OnlineUserStats() override;
    OnlineUserStats(const OnlineUserStats&) = delete;
    OnlineUserStats& operator=(const OnlineUserStats&) = delete;

    // The local user's statistics and achievements
    bool RequestCurrentStats() override;
    bool GetStat(const char* name, int32_t* data) override;
    bool GetStat(const char* name, float* data) override;
    bool SetStat(const char* name, int32_t data) override;
    bool SetStat(const char* name, float data) override;
    bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) override;
    bool GetAchievement(const char* name, bool* achieved) override;
    bool GetAchievementAndUnlockTime(const char* name, bool* achieved,
                                     uint32_t* unlockTime) override;
    bool SetAchievement(const char* name) override;
    bool ClearAchievement(const char* name) override;
    bool StoreStats() override;
    int GetAchievementIcon(const char* name) override;
    const char* GetAchievementDisplayAttribute(const char* name, const char* key) override;

    // Other users
    SteamAPICall_t RequestUserStats(CSteamID user) override;
    bool GetUserStat(CSteamID user, const char* name, int32_t* data) override;
    bool GetUserStat(CSteamID user, const char* name, float* data) override;

    // Leaderboards
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sortMethod,
                                           ELeaderboardDisplayType displayType) override;
    SteamAPICall_t FindLeaderboard(const char* name) override;
    int GetLeaderboardEntryCount(SteamLeaderboard_t board) override;
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board,
                                              ELeaderboardDataRequest request, int rangeStart,
                                              int rangeEnd) override;
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                       LeaderboardEntry_t* entry, int32_t* details,
                                       int detailsMax) override;
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board,
                                          ELeaderboardUploadScoreMethod method, int32_t score,
                                          const int32_t* details, int detailCount) override;

    // Users logged in to the service
    SteamAPICall_t GetNumberOfCurrentPlayers() override;

private:
    using StatMap = std::map<std::string, Protocol::StatEntry, std::less<>>;

    // The game id the callbacks carry: the application id cut to 24 bits.
    uint64_t GameID() const;
    uint64_t LocalUser() const;
    // The local copy's statistic of `name` when received; null otherwise.
    Protocol::StatEntry* LocalStat(const char* name);
    Protocol::AchievementEntry* LocalAchievement(const char* name);
    // The statistics known of `user` (the local copy for the local user); null when none.
    const StatMap* StatsOf(CSteamID user) const;
    // A find call; `request` already checked.
    SteamAPICall_t Find(const Protocol::FindLeaderboardRequest& request);
    // Sends a call whose handler runs only while this object lives; false when not sent.
    bool Send(Protocol::FrameKind kind, const std::optional<std::vector<uint8_t>>& body,
              std::function<void(OnlineUserStats&, const std::vector<uint8_t>* answer)> handler);
    // A call completed as a call result of `callbackID`: `onAnswer(stats, call, answer)` runs
    // with the answer read and completes the call, or returns false to fail it; the call fails
    // too when the answer is missing or refused. k_uAPICallInvalid when it cannot be sent.
    template <typename Answer, typename OnAnswer>
    SteamAPICall_t CallResultFor(int callbackID, Protocol::FrameKind kind,
                                 const std::optional<std::vector<uint8_t>>& body,
                                 OnAnswer onAnswer);
    // Reads an answer; a body its reader refuses is reported to the client.
    template <typename Answer>
    bool ReadAnswer(const std::vector<uint8_t>* body, Answer& answer);

    OnlineClient& m_client;
    // Cleared by the destructor, so that a call ending later does not reach this object.
    std::shared_ptr<OnlineUserStats*> m_self;

    // The local copy
    bool m_received = false;
    StatMap m_stats;
    std::map<std::string, Protocol::AchievementEntry, std::less<>> m_achievements;
    std::set<std::string> m_changedStats;
    std::set<std::string> m_changedAchievements;
    std::string m_attribute;  // the last display attribute answered

    // Other users, by Steam id
    std::map<uint64_t, StatMap> m_userStats;

    // The entry count of each board found, as its last find answered
    std::map<SteamLeaderboard_t, int> m_entryCounts;

    // Downloads, oldest first
    struct Download
    {
        SteamLeaderboardEntries_t handle = 0;
        std::vector<Protocol::LeaderboardEntry> entries;
    };
    std::vector<Download> m_downloads;
    SteamLeaderboardEntries_t m_nextDownload = 1;
};
}  // namespace SteamKit::Online
