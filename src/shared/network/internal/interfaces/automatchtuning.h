#pragma once

// The tuning of one automatch type that the lobby search and the lobby data writer read: the
// rating bounds, the distance iterations, the rating window and the map preference limit
// (with the rating model's streak and scoring factors beside them). The content catalog fills
// one record per match type; a field counts as set when it is neither 0 nor all ones.

#include <cstdint>

namespace Net
{
struct AutomatchTuning
{
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;
    static bool IsSet(uint32_t value) { return value != 0 && value != kUnset; }
    void Reset() { *this = AutomatchTuning(); }

    uint32_t StartingRating = kUnset;
    uint32_t RatingReliabilityGames = kUnset;
    uint32_t MinimumRating = kUnset;
    uint32_t MaximumRating = kUnset;
    uint32_t MaximumStreak = kUnset;
    double StreakRatingMultiple = 0.0;
    double StreakRatingPower = 0.0;
    uint32_t CloseIterations = 0;
    uint32_t FarIterations = 0;
    uint32_t InertiaFactor = kUnset;
    uint32_t EmptySlotBaseFactor = kUnset;
    uint32_t EmptySlotTimeFactor = kUnset;
    uint32_t WindowTimeFactor = kUnset;
    uint32_t WindowMinimum = kUnset;
    uint32_t WindowMaximum = kUnset;
    uint32_t MinimumTimeInMatch = kUnset;
    uint32_t RandomIterationRange = kUnset;
    uint32_t MatchQualityFactor = kUnset;
    uint32_t MapPreferenceIterations = kUnset;

    bool operator==(const AutomatchTuning&) const = default;
};
}  // namespace Net
