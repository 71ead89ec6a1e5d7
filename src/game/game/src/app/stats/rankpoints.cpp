/*
 * Computes a player's points after a match, widening to 64 bits for the sum before capping it.
 */
#include "game/game/src/app/stats/rankpoints.h"

#include <algorithm>

namespace RankPoints
{
int32_t Update(int32_t points, bool noGain, bool won, int32_t score, int32_t seconds,
               int32_t minimumSeconds, int32_t highestThreshold)
{
    if (noGain || seconds < minimumSeconds)
    {
        return points;
    }
    // The cast drops the fraction: a winning score of 1,001 gives 1,501.5 and so a gain of 1,501.
    const int64_t gain = won ? std::min<int64_t>(static_cast<int64_t>(score * 1.5), kMaxWinnerGain)
                             : std::min<int64_t>(score, kMaxOtherGain);
    const int64_t total = static_cast<int64_t>(points) + gain;
    return static_cast<int32_t>(std::min<int64_t>(total, highestThreshold));
}
}  // namespace RankPoints
