#pragma once

// The ranking points a player's result adds: a winner gains one and a half times its score, at
// most 2,000; any other player its score, at most 1,000; a match shorter than the minimum
// length, or one that gains nothing, leaves the points; the result never exceeds the highest
// rank threshold.

#include <cstdint>

namespace RankPoints
{
inline constexpr int32_t kMaxWinnerGain = 2000;
inline constexpr int32_t kMaxOtherGain = 1000;

int32_t Update(int32_t points, bool noGain, bool won, int32_t score, int32_t seconds,
               int32_t minimumSeconds, int32_t highestThreshold);
}  // namespace RankPoints
