#pragma once

// The front end's rank table: the rank that a race's ranking points reach, the points of a
// rank and of the next one, and per race the rank entries with their localised names and
// pictures. The lobby forms fill it from their rank data. Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RankTable
{
public:
    struct Entry
    {
        int32_t rank = 0;
        uint32_t nameId = 0;  // localised name
        std::string texture;  // picture name
    };

    // Rising points at which each rank starts, rank 0 first; empty: rank 0 at 0 points.
    void SetThresholds(std::vector<int32_t> thresholds);
    // The last rank whose threshold the points reach (0 below every threshold).
    int32_t GetRank(int32_t points) const;
    // The threshold of the rank, clamped to the table.
    int32_t GetRankPoints(int32_t rank) const;
    // The threshold of the rank after it; the top rank's own at the top.
    int32_t GetNextRankPoints(int32_t rank) const;

    void AddEntry(uint8_t race, const Entry& entry);
    // Null when the race has no entry of that rank.
    const Entry* FindEntry(uint8_t race, int32_t rank) const;

private:
    std::vector<int32_t> m_thresholds{0};
    std::map<uint8_t, std::vector<Entry>> m_entries;
};
