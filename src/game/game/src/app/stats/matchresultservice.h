#pragma once

// The match service's side of a match result as the application reports to it: the online
// match's record (its network kind, report type and privacy), the result report, and the
// rating update of the ranked players. NetworkMatchResults hands them to the network match
// (its match interface), whose platform match service rates the players and stores the local
// user's new rating in the online statistics.
//
// Main thread.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Net
{
class MatchInterface;
}

class MatchResultService
{
public:
    // The online match's record.
    static constexpr int32_t kNetworkOnline = 0;  // a match through the online service
    static constexpr int32_t kNetworkLocal = 1;   // a local-network match
    // The kind of match the record reports.
    enum ReportType : int32_t
    {
        RT_Custom = 0,
        RT_RankedOneAside = 1,
        RT_RankedTwoAside = 2,
        RT_RankedThreeAside = 3,
        RT_Survival = 4,
        RT_FreeForAllSolo = 5,
        RT_FreeForAllTeams = 6,
    };
    struct MatchRecord
    {
        uint64_t matchId = 0;
        int32_t networkKind = 0;
        int32_t reportType = RT_Custom;
        bool isPrivate = false;
    };
    // One human player of the result record.
    struct ResultEntry
    {
        uint64_t userId = 0;
        int32_t result = 0;
        uint8_t team = 0;
        uint8_t race = 0;
        uint32_t playerId = 0;
    };
    struct ResultRecord
    {
        uint64_t matchId = 0;
        int32_t seconds = 0;
        std::vector<ResultEntry> entries;
    };
    // A ranked player: its rank value (higher placed better) and team, and the rating it
    // had; the update fills the new rating.
    struct RatingEntry
    {
        uint64_t userId = 0;
        int32_t rank = 0;
        uint8_t team = 0;
        float rating = 0.0f;
        float newRating = 0.0f;
    };

    virtual ~MatchResultService() = default;
    // False when there is no online match.
    virtual bool GetMatchRecord(MatchRecord& out) const = 0;
    // False when the service refuses the report.
    virtual bool ReportResult(const ResultRecord& record) = 0;
    virtual void UpdateRatings(std::vector<RatingEntry>& entries) = 0;
    // The weight of a team's rating change; starts at `weight`.
    virtual float GetTeamWeight(uint8_t team, float weight) const = 0;
};

// Through the match interface the getter answers (null: no match, nothing is rated or
// reported). The match record is the application's, set before the report.
class NetworkMatchResults final : public MatchResultService
{
public:
    using MatchGetter = std::function<Net::MatchInterface*()>;

    explicit NetworkMatchResults(MatchGetter match) : m_match(std::move(match)) {}

    void SetMatchRecord(const MatchRecord& record)
    {
        m_record = record;
        m_hasRecord = true;
    }
    void ClearMatchRecord() { m_hasRecord = false; }

    bool GetMatchRecord(MatchRecord& out) const override;
    // The match's results report of the local user; false when the match queued none.
    bool ReportResult(const ResultRecord& record) override;
    // Every entry's statistics (its team's best rank as the team's result value, one for every
    // member) go to the match first, then
    // each is submitted and its new rating read back; an entry the service does not rate
    // keeps its rating.
    void UpdateRatings(std::vector<RatingEntry>& entries) override;
    // The team's win probability against the strongest other team, when the service knows it.
    float GetTeamWeight(uint8_t team, float weight) const override;

private:
    MatchGetter m_match;
    MatchRecord m_record;
    bool m_hasRecord = false;
};
