#pragma once

// The leaderboard events (listener kind 8). The statistics caches raise the three statistics
// events when a fetch brings records; the platform's leaderboard jobs end with one of the four
// request events, which carry the request id that the leaderboard interface handed out for the
// request. Request ids count from 0, so kNoQuery (all ones) stands for "no request".

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace Net
{
using QueryId = uint64_t;
inline constexpr QueryId kNoQuery = ~QueryId{0};

// The leaderboard event types.
enum LeaderboardEventType : int32_t
{
    kLeaderboardGetUserStats = 3,
    kLeaderboardGetPartyStats = 5,
    kLeaderboardGetPartyStatsByUserID = 6,
    kLeaderboardGetSteamLeaderboard = 8,
    kLeaderboardUploadSteamLeaderboard = 9,
    kLeaderboardReceivedUserStatsExt = 10,
    kLeaderboardStoredUserStatsExt = 11,
};

// A user's statistics record that a fetch brought.
class GetUserStatsEvent : public LeaderboardEvent
{
public:
    explicit GetUserStatsEvent(const UserStatsRecord& stats)
        : LeaderboardEvent(kLeaderboardGetUserStats, 1), record(stats)
    {
    }

    UserStatsRecord record;
};

// A party's statistics record that a fetch brought.
class GetPartyStatsEvent : public LeaderboardEvent
{
public:
    explicit GetPartyStatsEvent(const PartyStatsRecord& stats)
        : LeaderboardEvent(kLeaderboardGetPartyStats, 1), record(stats)
    {
    }

    PartyStatsRecord record;
};

// The parties a user belongs to, with their statistics.
class GetPartyStatsByUserIDEvent : public LeaderboardEvent
{
public:
    GetPartyStatsByUserIDEvent(uint64_t user, std::u16string name,
                               std::vector<PartyStatsRecord> parties)
        : LeaderboardEvent(kLeaderboardGetPartyStatsByUserID, 1),
          userID(user),
          userName(std::move(name)),
          records(std::move(parties))
    {
    }

    uint64_t userID;
    std::u16string userName;
    std::vector<PartyStatsRecord> records;
};

// The end of a request: its id and whether it succeeded.
class LeaderboardRequestEvent : public LeaderboardEvent
{
public:
    QueryId requestId;

protected:
    LeaderboardRequestEvent(int32_t eventType, bool success, QueryId request)
        : LeaderboardEvent(eventType, success ? 1 : 0), requestId(request)
    {
    }
};

// One row of a downloaded leaderboard; `details` holds as many values as were asked for.
struct LeaderboardEntry
{
    uint64_t steamID = 0;
    std::u16string userName;
    int32_t globalRank = 0;
    int32_t score = 0;
    std::vector<int32_t> details;
};

// The rows of a leaderboard download (none on failure).
class GetSteamLeaderboardEvent : public LeaderboardRequestEvent
{
public:
    GetSteamLeaderboardEvent(bool success, QueryId request, std::vector<LeaderboardEntry> rows)
        : LeaderboardRequestEvent(kLeaderboardGetSteamLeaderboard, success, request),
          entries(std::move(rows))
    {
    }

    std::vector<LeaderboardEntry> entries;
};

// An upload's outcome; the four values mean something only on success.
class UploadSteamLeaderboardEvent : public LeaderboardRequestEvent
{
public:
    UploadSteamLeaderboardEvent(bool success, QueryId request, int32_t newScore = 0,
                                int32_t changed = 0, int32_t rankNew = 0, int32_t rankPrevious = 0)
        : LeaderboardRequestEvent(kLeaderboardUploadSteamLeaderboard, success, request),
          score(newScore),
          scoreChanged(changed),
          globalRankNew(rankNew),
          globalRankPrevious(rankPrevious)
    {
    }

    int32_t score;
    int32_t scoreChanged;
    int32_t globalRankNew;
    int32_t globalRankPrevious;
};

// A user's statistics arrived (or could not be had).
class ReceivedUserStatsExtEvent : public LeaderboardRequestEvent
{
public:
    ReceivedUserStatsExtEvent(bool success, QueryId request, uint64_t steam)
        : LeaderboardRequestEvent(kLeaderboardReceivedUserStatsExt, success, request),
          steamID(steam)
    {
    }

    uint64_t steamID;
};

// The local user's written statistics were stored (or not).
class StoredUserStatsExtEvent : public LeaderboardRequestEvent
{
public:
    StoredUserStatsExtEvent(bool success, QueryId request)
        : LeaderboardRequestEvent(kLeaderboardStoredUserStatsExt, success, request)
    {
    }
};

// The request id a request event carries; kNoQuery for another event.
inline QueryId GetQueryId(const LeaderboardEvent& event)
{
    const auto* answer = EventAs<LeaderboardRequestEvent>(event);
    return answer != nullptr ? answer->requestId : kNoQuery;
}
}  // namespace Net
