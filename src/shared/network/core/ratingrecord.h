#pragma once

#include <cstdint>

namespace Net
{
// A player's standing in ranked play of one match type, as the platform keeps it.
struct RatingRecord
{
    uint32_t rating = 0;
    float reliability = 0.0f;  // 0 to 1; 1 once the rating is settled
    uint32_t displayRating = 0;
    int32_t streak = 0;  // wins positive, losses negative
    uint32_t restPoints = 0;
};

}  // namespace Net
