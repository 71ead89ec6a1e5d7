/*
 * Looks a match type index up in a fixed table after a range check, so index 3 gives 5, while -1
 * or 5 never reaches the array.
 */
#include "game/gamemod/campaign/campaignhelpers.h"

#include <array>
#include <cstddef>

namespace
{
constexpr std::array<int32_t, 5> kMatchTypeStatNumbers = {1, 2, 3, 5, 6};
constexpr int32_t kUnknownMatchTypeStatNumber = 255;
}  // namespace

int32_t GetMatchTypeStatNumber(int32_t matchTypeIndex)
{
    if (matchTypeIndex < 0 ||
        static_cast<std::size_t>(matchTypeIndex) >= kMatchTypeStatNumbers.size())
    {
        return kUnknownMatchTypeStatNumber;
    }
    return kMatchTypeStatNumbers[static_cast<std::size_t>(matchTypeIndex)];
}
