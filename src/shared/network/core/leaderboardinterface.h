#pragma once

// The statistics and leaderboard service as the game sees it. Every statistic is a named
// 32-bit integer or float of one user; the local user's statistics are written one by one and
// then committed together with StoreUserStatsExt. Another user's statistics (and the local
// user's before anything is written) are read once RequestUserStatsExt has answered. Each
// asynchronous operation returns a query id (never 0; 0 means nothing was asked) and ends
// with a leaderboard event (listener kind 8, a LeaderboardAnswerEvent) carrying that id, a
// success flag and, for user statistics, the user. Events are delivered on the main thread by
// DispatchEvents, which the network manager's Pump calls.
//
// OfflineLeaderboard is the service of a machine without the online service: one record per
// user in a folder (docs/formats/offlinestats.md), read when the user's statistics are
// requested and written by StoreUserStatsExt, so a later run reads back what was committed.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/listener.h"

namespace Net
{
using QueryId = uint64_t;
inline constexpr QueryId kNoQuery = 0;

// Leaderboard event types.
inline constexpr int32_t kLeaderboardEntryUploaded = 9;
inline constexpr int32_t kLeaderboardUserStatsReceived = 10;
inline constexpr int32_t kLeaderboardStatsStored = 11;

// The answer to a query: its query id and, for user statistics, the user.
class LeaderboardAnswerEvent : public LeaderboardEvent
{
public:
    LeaderboardAnswerEvent(int32_t eventType, bool success, QueryId query, uint64_t user)
        : LeaderboardEvent(eventType, success), queryId(query), userId(user)
    {
    }

    QueryId queryId;
    uint64_t userId;
};

// The query id an answer event carries; kNoQuery for another event.
inline QueryId GetQueryId(const LeaderboardEvent& event)
{
    const LeaderboardAnswerEvent* answer = EventAs<LeaderboardAnswerEvent>(event);
    return answer != nullptr ? answer->queryId : kNoQuery;
}

class LeaderboardInterface
{
public:
    // How an uploaded score meets the one already on the leaderboard.
    enum UploadMethod : int32_t
    {
        kKeepBest = 0,     // the higher score stays
        kForceUpdate = 1,  // the new score replaces the old
    };

    // Statistic names are 1 to kMaxStatNameLength printable ASCII characters.
    static constexpr size_t kMaxStatNameLength = 127;

    virtual ~LeaderboardInterface() = default;

    // A statistic of a user whose statistics have arrived (a statistic never written reads 0);
    // false for another user, an invalid name or a statistic of the other type.
    virtual bool GetUserStatsExt(uint64_t userId, std::string_view name, int32_t& out) const = 0;
    virtual bool GetUserStatsExt(uint64_t userId, std::string_view name, float& out) const = 0;
    // Writes one statistic of the local user (kept until StoreUserStatsExt); false when the
    // local user's statistics have not arrived, for an invalid name or a statistic of the
    // other type.
    virtual bool SetUserStatsExt(std::string_view name, int32_t value) = 0;
    virtual bool SetUserStatsExt(std::string_view name, float value) = 0;
    // An average-rate statistic of the local user: adds `count` over `sessionLength` seconds;
    // read back as a float (the total count over the total length).
    virtual bool UpdateAvgRateStat(std::string_view name, float count, double sessionLength) = 0;
    // Asks for a user's statistics: event kLeaderboardUserStatsReceived.
    virtual QueryId RequestUserStatsExt(uint64_t userId) = 0;
    // Commits the local user's written statistics: event kLeaderboardStatsStored.
    virtual QueryId StoreUserStatsExt() = 0;
    // Posts the local user's score with its details: event kLeaderboardEntryUploaded.
    virtual QueryId UploadEntry(std::string_view leaderboard, int32_t method, int32_t score,
                                std::span<const int32_t> details) = 0;
    // Delivers the answers queued since the last call, in order; returns how many.
    virtual size_t DispatchEvents() = 0;
};

// Whether a statistic or leaderboard name is valid for the service.
bool IsValidStatName(std::string_view name);

// The folder of the offline statistics records (the shell sets its user folder "STATS"); an
// empty path takes it away again.
void SetOfflineStatsFolder(const std::filesystem::path& folder);
const std::filesystem::path& GetOfflineStatsFolder();

class OfflineLeaderboard : public LeaderboardInterface
{
public:
    // The largest record file read, the most statistics, leaderboards and details it holds.
    static constexpr size_t kMaxRecordBytes = 4u << 20;
    static constexpr uint32_t kMaxEntries = 4096;
    static constexpr uint32_t kMaxDetails = 64;

    enum class StatKind : uint8_t
    {
        Int = 0,
        Float = 1,
        AvgRate = 2,
    };
    struct Stat
    {
        StatKind kind = StatKind::Int;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        double rateLength = 0.0;  // AvgRate: floatValue is the total count
    };
    struct Entry
    {
        int32_t score = 0;
        std::vector<int32_t> details;
    };
    struct Record
    {
        uint64_t userId = 0;
        std::map<std::string, Stat, std::less<>> stats;
        std::map<std::string, Entry, std::less<>> leaderboards;
    };

    // Without a folder of its own the store uses the folder of SetOfflineStatsFolder; with
    // neither, records live for the run only.
    explicit OfflineLeaderboard(std::filesystem::path folder = {});

    void SetFolder(std::filesystem::path folder) { m_folder = std::move(folder); }
    // The folder in use: its own, else the process's.
    const std::filesystem::path& GetFolder() const;
    // "stats_<user id in 16 hex digits>.dat"
    static std::string RecordFileName(uint64_t userId);

    // The record file's bytes and their reading; false for anything but a whole, intact
    // record of the expected user.
    static std::vector<uint8_t> EncodeRecord(const Record& record);
    static bool DecodeRecord(std::span<const uint8_t> bytes, uint64_t userId, Record& out);

    bool GetUserStatsExt(uint64_t userId, std::string_view name, int32_t& out) const override;
    bool GetUserStatsExt(uint64_t userId, std::string_view name, float& out) const override;
    bool SetUserStatsExt(std::string_view name, int32_t value) override;
    bool SetUserStatsExt(std::string_view name, float value) override;
    bool UpdateAvgRateStat(std::string_view name, float count, double sessionLength) override;
    QueryId RequestUserStatsExt(uint64_t userId) override;
    QueryId StoreUserStatsExt() override;
    QueryId UploadEntry(std::string_view leaderboard, int32_t method, int32_t score,
                        std::span<const int32_t> details) override;
    size_t DispatchEvents() override;

    size_t GetQueuedEventCount() const { return m_queue.size(); }
    // The committed leaderboard entry of a loaded user; null when none.
    const Entry* FindEntry(uint64_t userId, std::string_view leaderboard) const;

private:
    // The local user's id; false when nobody is signed in.
    static bool LocalUser(uint64_t& userId);
    QueryId Queue(int32_t type, bool success, uint64_t userId);
    // The user's committed record: the folder's file (empty when there is none), or without a
    // folder what was stored in this run.
    bool ReadRecord(uint64_t userId, Record& out) const;
    bool WriteRecord(const Record& record) const;
    // False when the user's statistics are not there (or the name is invalid); `stat` stays
    // null for a statistic never written.
    bool FindStat(uint64_t userId, std::string_view name, const Stat*& stat) const;
    Stat* WritableStat(std::string_view name, StatKind kind);

    std::filesystem::path m_folder;
    std::map<uint64_t, Record> m_loaded;   // as read or last stored
    std::map<uint64_t, Record> m_working;  // the local user's, with unstored writes
    std::deque<LeaderboardAnswerEvent> m_queue;
    QueryId m_nextQuery = 1;
};
}  // namespace Net
