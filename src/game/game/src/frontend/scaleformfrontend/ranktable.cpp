/*
 * Turns points into ranks and back through one list of thresholds, and finds rank entries by race.
 * The list must hold at least one element, as the clamping and indexing rely on it.
 */
#include "game/game/src/frontend/scaleformfrontend/ranktable.h"

#include <algorithm>

void RankTable::SetThresholds(std::vector<int32_t> thresholds)
{
    // An empty list would make the last index -1 and break the clamp in GetRankPoints.
    m_thresholds = thresholds.empty() ? std::vector<int32_t>{0} : std::move(thresholds);
}

int32_t RankTable::GetRank(int32_t points) const
{
    // With thresholds 0, 100 and 250, 180 points give rank 1 and 250 give rank 2.
    int32_t rank = 0;
    for (size_t i = 0; i < m_thresholds.size(); ++i)
    {
        if (points >= m_thresholds[i])
        {
            rank = static_cast<int32_t>(i);
        }
    }
    return rank;
}

int32_t RankTable::GetRankPoints(int32_t rank) const
{
    const int32_t last = static_cast<int32_t>(m_thresholds.size()) - 1;
    return m_thresholds[static_cast<size_t>(std::clamp(rank, 0, last))];
}

int32_t RankTable::GetNextRankPoints(int32_t rank) const
{
    const int32_t last = static_cast<int32_t>(m_thresholds.size()) - 1;
    return GetRankPoints(rank < last ? rank + 1 : last);
}

void RankTable::AddEntry(uint8_t race, const Entry& entry)
{
    m_entries[race].push_back(entry);
}

const RankTable::Entry* RankTable::FindEntry(uint8_t race, int32_t rank) const
{
    const auto found = m_entries.find(race);
    if (found == m_entries.end())
    {
        return nullptr;
    }
    // When a rank was added twice, the first entry added wins.
    for (const Entry& entry : found->second)
    {
        if (entry.rank == rank)
        {
            return &entry;
        }
    }
    return nullptr;
}
