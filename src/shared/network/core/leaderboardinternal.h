#pragma once

// The network manager's leaderboard object: the leaderboard interface over the platform's
// leaderboard service (the service set's leaderboard position). Requests take a request id and
// hand the service's job to the job driver; statistic reads and writes are the service's
// answers; users' and parties' statistics come from the three statistics caches, which the
// match and the platform's jobs fill. Its job part, stepped by the service driver, sends each
// key's queued statistic write once.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/statscaches.h"

namespace Net
{
class AsyncJobDriver;

// The query object of CreateQuery.
class LeaderboardQueryInternal final : public LeaderboardQuery
{
public:
    struct Column
    {
        int32_t statId = 0;
        std::vector<uint16_t> columns;
    };

    // Takes a request id for the query.
    LeaderboardQueryInternal(int32_t type, int32_t argument);

    int32_t GetType() const override { return m_type; }
    QueryId GetID() const override { return m_id; }
    bool AddColumn(int32_t statId, uint16_t column) override;
    bool SetType3Users(const std::vector<uint64_t>& users) override;
    bool SetType2Values(int32_t first, int32_t second) override;
    bool SetType0Value(int32_t value) override;
    bool SetType1Values(int32_t first, int32_t second) override;

    int32_t GetArgument() const { return m_argument; }
    const std::vector<Column>& GetColumns() const { return m_columns; }
    const std::vector<uint64_t>& GetType3Users() const { return m_users; }
    int32_t GetType0Value() const { return m_type0; }
    std::array<int32_t, 2> GetType1Values() const { return m_type1; }
    std::array<int32_t, 2> GetType2Values() const { return m_type2; }

private:
    int32_t m_type;
    int32_t m_argument;
    QueryId m_id;
    std::vector<Column> m_columns;
    std::vector<uint64_t> m_users;
    int32_t m_type0 = 0;
    std::array<int32_t, 2> m_type1{};
    std::array<int32_t, 2> m_type2{};
};

class LeaderboardInternal final : public LeaderboardInterface, public AsyncJob
{
public:
    // A write waits this long after its entry's last send.
    static constexpr int64_t kWriteSpacingSeconds = 2;

    // Either may be null: requests then make no job.
    explicit LeaderboardInternal(LeaderboardService* service = nullptr,
                                 AsyncJobDriver* jobDriver = nullptr);

    // Sends the queued writes that are due; always asks to run again.
    JobState Process() override;

    void QueueStatWrite(uint64_t key, uint64_t first, uint64_t second, int32_t value) override;
    QueryId RequestLeaderboard(std::string_view name, int32_t detailCount, int32_t firstRank,
                               int32_t lastRank, int32_t requestType) override;
    QueryId UploadLeaderboardDetails(std::string_view name, int32_t sortMethod, int32_t displayType,
                                     int32_t uploadType, int32_t score,
                                     std::span<const int32_t> details) override;
    QueryId UploadLeaderboardScore(std::string_view name, int32_t uploadType, int32_t score,
                                   std::span<const int32_t> details) override;
    QueryId RequestUserStats(uint64_t userId) override;
    QueryId StoreUserStats() override;
    bool GetUserStatFloat(uint64_t userId, std::string_view name, float& out) override;
    bool GetUserStatInt(uint64_t userId, std::string_view name, int32_t& out) override;
    bool UpdateAverageRateStat(std::string_view name, float value, double duration) override;
    bool SetStatFloat(std::string_view name, float value) override;
    bool SetStatInt(std::string_view name, int32_t value) override;
    std::unique_ptr<LeaderboardQuery> CreateQuery(int32_t type, int32_t argument) override;
    void SubmitRequest(OwnedRequest request) override;
    bool GetUserStats(uint64_t userId, int32_t flag, UserStatsRecord& out) override;
    bool GetPartyStats(uint64_t partyId, PartyStatsRecord& out) override;
    bool GetPartyStatsOfUser(uint64_t userId, std::vector<PartyStatsRecord>& out) override;
    QueryId NewStatWriteKey() override;
    bool RemoveStatWrites(uint64_t key) override;
    void QueueStatWriteText(uint64_t key, const std::u16string& text, int32_t a, int32_t b,
                            int32_t c, int32_t d, int32_t e) override;
    void QueueStatWriteList(uint64_t key, const std::vector<std::u16string>& texts, int32_t a,
                            int32_t b, int32_t c) override;

    UserStatsCache& GetUserStatsCache() { return m_userStats; }
    PartyStatsCache& GetPartyStatsCache() { return m_partyStats; }
    PartyByUserIDCache& GetPartyByUserIDCache() { return m_partiesByUser; }
    LeaderboardService* GetService() const { return m_service; }

    // A queued statistic write of one of the three kinds.
    struct PendingWrite
    {
        int32_t kind = 0;
        uint64_t first = 0;
        uint64_t second = 0;
        std::u16string text;
        std::vector<std::u16string> texts;
        std::array<int32_t, 5> values{};
    };
    struct WriteEntry
    {
        uint64_t key = 0;
        std::shared_ptr<PendingWrite> pending;
        bool sent = false;
        int64_t lastSend = 0;
    };
    const std::vector<WriteEntry>& GetWrites() const { return m_writes; }

private:
    QueryId Start(OwnedJob job, QueryId id);
    WriteEntry& EntryFor(uint64_t key);
    void Queue(uint64_t key, PendingWrite write);

    LeaderboardService* m_service;
    AsyncJobDriver* m_jobDriver;
    UserStatsCache m_userStats;
    PartyStatsCache m_partyStats;
    PartyByUserIDCache m_partiesByUser;
    std::vector<WriteEntry> m_writes;
};
}  // namespace Net
