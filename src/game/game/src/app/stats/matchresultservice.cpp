#include "game/game/src/app/stats/matchresultservice.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/debug/trace.h"
#include "shared/network/core/sessionstats.h"
#include "shared/network/internal/interfaces/matchinterface.h"

namespace
{
// The local user the reports are made for.
constexpr int32_t kLocalUserIndex = 0;
}  // namespace

bool NetworkMatchResults::GetMatchRecord(MatchRecord& out) const
{
    if (!m_hasRecord)
    {
        return false;
    }
    out = m_record;
    return true;
}

bool NetworkMatchResults::ReportResult(const ResultRecord& record)
{
    Net::MatchInterface* match = m_match ? m_match() : nullptr;
    if (match == nullptr)
    {
        return false;
    }
    // The players' results went with their statistics; the report itself carries no value.
    static_cast<void>(record);
    return match->ReportMatchResults(kLocalUserIndex, 0);
}

void NetworkMatchResults::UpdateRatings(std::vector<RatingEntry>& entries)
{
    for (RatingEntry& entry : entries)
    {
        entry.newRating = entry.rating;
    }
    Net::MatchInterface* match = m_match ? m_match() : nullptr;
    if (match == nullptr)
    {
        return;
    }
    // Every team's result is known before the first player is rated. The match keeps one
    // result a team: a team places as its best-placed member, and each member reports it.
    std::map<uint8_t, int32_t> teamRanks;
    for (const RatingEntry& entry : entries)
    {
        const auto [team, added] = teamRanks.emplace(entry.team, entry.rank);
        team->second = added ? entry.rank : std::max(team->second, entry.rank);
    }
    std::vector<Net::OwnedSessionStats> stats;
    stats.reserve(entries.size());
    for (const RatingEntry& entry : entries)
    {
        stats.push_back(match->CreateSessionStats(static_cast<uint32_t>(entry.userId >> 32),
                                                  static_cast<uint32_t>(entry.userId), entry.team,
                                                  teamRanks[entry.team]));
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // A player the match knows no rating of is not rated: a report from no rating would
        // replace the stored one.
        if (stats[i] == nullptr || stats[i]->GetRating() == 0)
        {
            continue;
        }
        Net::RatingRecord rated;
        rated.rating = stats[i]->GetRating();
        rated.reliability = stats[i]->GetReliability();
        if (match->SubmitSessionStats(kLocalUserIndex, std::move(stats[i]),
                                      teamRanks[entries[i].team], &rated))
        {
            entries[i].newRating = static_cast<float>(rated.rating);
        }
        dbTracef("NetworkMatchResults - user %llu of team %u, rank %d: rating %.0f to %.0f",
                 static_cast<unsigned long long>(entries[i].userId),
                 static_cast<unsigned>(entries[i].team),
                 static_cast<int>(teamRanks[entries[i].team]),
                 static_cast<double>(entries[i].rating), static_cast<double>(entries[i].newRating));
    }
}

float NetworkMatchResults::GetTeamWeight(uint8_t team, float weight) const
{
    Net::MatchInterface* match = m_match ? m_match() : nullptr;
    float probability = 0.0f;
    return match != nullptr && match->GetWinProbability(team, probability) ? probability : weight;
}
