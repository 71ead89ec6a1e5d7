#pragma once

// The statistics and leaderboards as the game sees it. Every statistic is a named 32-bit
// integer or float of one user; the local user's statistics are written one by one and then
// committed together with StoreUserStats. Another user's statistics (and the local user's
// before anything is written) are read once RequestUserStats has answered. Each asynchronous
// request returns a request id (counted from 0 across the process) and ends with a leaderboard
// event carrying that id (leaderboardevents.h). The statistics of users and parties that the
// match and the platform hand over are read from the statistics caches. Statistic writes of
// the three queued kinds are sent once per key from the interface's job step.
//
// OfflineLeaderboard is the platform's leaderboard service of a machine without the online
// service: one record per user in a folder (docs/formats/offlinestats.md), read when the
// user's statistics are requested and written by the store job, so a later run reads back
// what was committed.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace Net
{
// A leaderboard query built by the caller (CreateQuery) and owned by it: its type (0 to 3)
// decides which of the typed values it takes.
class LeaderboardQuery
{
public:
    virtual ~LeaderboardQuery() = default;
    virtual int32_t GetType() const = 0;
    virtual QueryId GetID() const = 0;
    // Adds the column to the statistic's columns unless it is there; always true.
    virtual bool AddColumn(int32_t statId, uint16_t column) = 0;
    // Each stores its values only on a query of the type in its name.
    virtual bool SetType3Users(const std::vector<uint64_t>& users) = 0;
    virtual bool SetType2Values(int32_t first, int32_t second) = 0;
    virtual bool SetType0Value(int32_t value) = 0;
    virtual bool SetType1Values(int32_t first, int32_t second) = 0;
};

class LeaderboardInterface : public NetworkMemoryPool
{
public:
    // How an uploaded score meets the one already on the leaderboard.
    enum UploadType : int32_t
    {
        kKeepBest = 0,     // the better score stays
        kForceUpdate = 1,  // the new score replaces the old
    };
    // Which rows a leaderboard download reads.
    enum RequestType : int32_t
    {
        kRequestGlobal = 0,      // ranks first to last
        kRequestAroundUser = 1,  // ranks relative to the local user's
        kRequestFriends = 2,     // the local user's friends
    };

    // Statistic names are 1 to kMaxStatNameLength printable ASCII characters.
    static constexpr size_t kMaxStatNameLength = 127;

    virtual ~LeaderboardInterface() = default;

    // Queues a statistic write of kind 0 for the key (replacing an unsent one).
    virtual void QueueStatWrite(uint64_t key, uint64_t first, uint64_t second, int32_t value) = 0;
    // Rows of a board: event GetSteamLeaderboardEvent.
    virtual QueryId RequestLeaderboard(std::string_view name, int32_t detailCount,
                                       int32_t firstRank, int32_t lastRank,
                                       int32_t requestType) = 0;
    // The local user's score on a board that is created as described when missing, or on a
    // board that exists: event UploadSteamLeaderboardEvent.
    virtual QueryId UploadLeaderboardDetails(std::string_view name, int32_t sortMethod,
                                             int32_t displayType, int32_t uploadType, int32_t score,
                                             std::span<const int32_t> details) = 0;
    virtual QueryId UploadLeaderboardScore(std::string_view name, int32_t uploadType, int32_t score,
                                           std::span<const int32_t> details) = 0;
    // A user's statistics: event ReceivedUserStatsExtEvent.
    virtual QueryId RequestUserStats(uint64_t userId) = 0;
    // Commits the local user's written statistics: event StoredUserStatsExtEvent.
    virtual QueryId StoreUserStats() = 0;
    // A statistic of a user whose statistics have arrived; false when they have not, for an
    // invalid name or a statistic of the other type.
    virtual bool GetUserStatFloat(uint64_t userId, std::string_view name, float& out) = 0;
    virtual bool GetUserStatInt(uint64_t userId, std::string_view name, int32_t& out) = 0;
    // An average-rate statistic of the local user: adds `value` over `duration` seconds.
    virtual bool UpdateAverageRateStat(std::string_view name, float value, double duration) = 0;
    // Writes one statistic of the local user (kept until StoreUserStats).
    virtual bool SetStatFloat(std::string_view name, float value) = 0;
    virtual bool SetStatInt(std::string_view name, int32_t value) = 0;
    // A new query of the type; the caller owns it.
    virtual std::unique_ptr<LeaderboardQuery> CreateQuery(int32_t type, int32_t argument) = 0;
    // Hands a request object to the platform.
    virtual void SubmitRequest(OwnedRequest request) = 0;
    // The cached statistics of a user; always true (a user not cached reads as a reset record).
    virtual bool GetUserStats(uint64_t userId, int32_t flag, UserStatsRecord& out) = 0;
    // The cached statistics of a party, asking for the full record when it is not there.
    virtual bool GetPartyStats(uint64_t partyId, PartyStatsRecord& out) = 0;
    // The cached statistics of the parties of a user; false when they are not known.
    virtual bool GetPartyStatsOfUser(uint64_t userId, std::vector<PartyStatsRecord>& out) = 0;
    // A new key for queued writes; RemoveStatWrites forgets a key's writes.
    virtual QueryId NewStatWriteKey() = 0;
    virtual bool RemoveStatWrites(uint64_t key) = 0;
    // Queue writes of kinds 1 and 2 for the key.
    virtual void QueueStatWriteText(uint64_t key, const std::u16string& text, int32_t a, int32_t b,
                                    int32_t c, int32_t d, int32_t e) = 0;
    virtual void QueueStatWriteList(uint64_t key, const std::vector<std::u16string>& texts,
                                    int32_t a, int32_t b, int32_t c) = 0;
};

// Takes the next request id of the process (0, 1, ...).
QueryId TakeRequestId();
// Starts the counter again at `next` (tests).
void ResetRequestIdsForTesting(QueryId next = 0);

// Whether a statistic or leaderboard name is valid for the service.
bool IsValidStatName(std::string_view name);

// The folder of the offline statistics records (the shell sets its user folder "STATS"); an
// empty path takes it away again.
void SetOfflineStatsFolder(const std::filesystem::path& folder);
const std::filesystem::path& GetOfflineStatsFolder();

class OfflineLeaderboard : public LeaderboardService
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

    // The store's work is done when a job is asked for; the job hands the answer to the
    // listeners at its first step.
    OwnedJob Create_GetLeaderboardAsync(uint64_t requestId, const std::string& name,
                                        int32_t detailCount, int32_t firstRank, int32_t lastRank,
                                        int32_t requestType) override;
    OwnedJob Create_UploadEntryAsync(uint64_t requestId, const LeaderboardDescription& board,
                                     int32_t uploadType, int32_t score,
                                     const std::vector<int32_t>& details) override;
    OwnedJob Create_UploadEntryAsync(uint64_t requestId, const std::string& name,
                                     int32_t uploadType, int32_t score,
                                     const std::vector<int32_t>& details) override;
    OwnedJob Create_RequestUserStatsExtAsync(uint64_t userId, uint64_t requestId) override;
    OwnedJob Create_StoreUserStatsExtAsync(uint64_t requestId) override;
    bool GetUserStatsExt(uint64_t userId, const std::string& name, float& out) override;
    bool GetUserStatsExt(uint64_t userId, const std::string& name, int32_t& out) override;
    bool UpdateAvgRateStatExt(const std::string& name, float count, double sessionLength) override;
    bool SetUserStatsExt(const std::string& name, float value) override;
    bool SetUserStatsExt(const std::string& name, int32_t value) override;

    // The committed leaderboard entry of a loaded user; null when none.
    const Entry* FindEntry(uint64_t userId, std::string_view leaderboard) const;

private:
    // The local user's id; false when nobody is signed in.
    static bool LocalUser(uint64_t& userId);
    // The user's committed record: the folder's file (empty when there is none), or without a
    // folder what was stored in this run.
    bool ReadRecord(uint64_t userId, Record& out) const;
    bool WriteRecord(const Record& record) const;
    // False when the user's statistics are not there (or the name is invalid); `stat` stays
    // null for a statistic never written.
    bool FindStat(uint64_t userId, std::string_view name, const Stat*& stat) const;
    Stat* WritableStat(std::string_view name, StatKind kind);
    // The upload into the local user's record; false when refused or not written.
    bool Upload(const std::string& name, int32_t uploadType, int32_t score,
                const std::vector<int32_t>& details, UploadSteamLeaderboardEvent& outcome);

    std::filesystem::path m_folder;
    std::map<uint64_t, Record> m_loaded;   // as read or last stored
    std::map<uint64_t, Record> m_working;  // the local user's, with unstored writes
};
}  // namespace Net
