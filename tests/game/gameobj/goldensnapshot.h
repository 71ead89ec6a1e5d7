#pragma once

// What a test match's goldens pin at a tick: positions on the ground plane, rounded hit points
// and state numbers, in the order the match lists them. A snapshot matches its golden when the
// numbers are equal and every position lies within 1e-3 of the golden's on both axes; a
// snapshot that does not is printed in the goldens' own notation, to be checked and pasted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace replaytest
{
struct Snapshot
{
    std::vector<std::pair<float, float>> positions;  // x and z; (999, 999) for one gone
    std::vector<int32_t> hitPoints;                  // rounded; -1 for one gone
    std::vector<int32_t> states;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

inline bool MatchesGolden(const Snapshot& snapshot, const Snapshot& golden)
{
    bool same = snapshot.states == golden.states && snapshot.hitPoints == golden.hitPoints &&
                snapshot.positions.size() == golden.positions.size();
    for (size_t i = 0; same && i < snapshot.positions.size(); ++i)
    {
        same = std::fabs(snapshot.positions[i].first - golden.positions[i].first) < 1e-3f &&
               std::fabs(snapshot.positions[i].second - golden.positions[i].second) < 1e-3f;
    }
    return same;
}

inline void PrintSnapshot(const Snapshot& snapshot)
{
    std::printf("{{");
    for (const auto& [x, z] : snapshot.positions)
    {
        std::printf("{%.4ff, %.4ff}, ", static_cast<double>(x), static_cast<double>(z));
    }
    std::printf("},\n {");
    for (int32_t hp : snapshot.hitPoints)
    {
        std::printf("%d, ", hp);
    }
    std::printf("},\n {");
    for (int32_t state : snapshot.states)
    {
        std::printf("%d, ", state);
    }
    std::printf("}},\n");
}

// One expectation per snapshot, named by the frame it was taken at.
inline void ExpectGoldens(const std::vector<Snapshot>& snapshots,
                          const std::vector<Snapshot>& goldens, const int* frames)
{
    for (size_t g = 0; g < snapshots.size(); ++g)
    {
        const bool same = g < goldens.size() && MatchesGolden(snapshots[g], goldens[g]);
        EXPECT_TRUE(same) << "tick " << frames[g];
        if (!same)
        {
            PrintSnapshot(snapshots[g]);
        }
    }
}
}  // namespace replaytest
