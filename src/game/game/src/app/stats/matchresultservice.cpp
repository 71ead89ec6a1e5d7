#include "game/game/src/app/stats/matchresultservice.h"

#include <cmath>

bool InMemoryMatchResults::GetMatchRecord(MatchRecord& out) const
{
    if (!m_hasRecord)
    {
        return false;
    }
    out = m_record;
    return true;
}

bool InMemoryMatchResults::ReportResult(const ResultRecord& record)
{
    if (m_failReports)
    {
        return false;
    }
    m_reported.push_back(record);
    return true;
}

void InMemoryMatchResults::UpdateRatings(std::vector<RatingEntry>& entries)
{
    for (RatingEntry& entry : entries)
    {
        float change = 0.0f;
        int32_t opponents = 0;
        for (const RatingEntry& other : entries)
        {
            if (other.team == entry.team)
            {
                continue;
            }
            const float expected =
                1.0f / (1.0f + std::pow(10.0f, (other.rating - entry.rating) / 400.0f));
            const float actual =
                entry.rank > other.rank ? 1.0f : (entry.rank == other.rank ? 0.5f : 0.0f);
            change += actual - expected;
            ++opponents;
        }
        entry.newRating = opponents > 0
                              ? entry.rating + kEloFactor * change / static_cast<float>(opponents)
                              : entry.rating;
    }
}

float InMemoryMatchResults::GetTeamWeight(uint8_t /*team*/, float weight) const
{
    return weight;
}
