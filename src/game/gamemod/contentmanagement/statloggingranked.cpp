// Ranked results and ratings: what a ranked match's end writes of the local player's
// statistics and leaderboards, the results a match leaves pending until the next sign-in, and
// how the shown rating follows the real one.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/debug/trace.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"

namespace
{
// The display rating's moves at the ends of the range, scaled by the expected score.
constexpr float kTopWinGain = 8.0f;
constexpr float kBottomLossScale = 116.0f;

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

uint32_t AddCapped(uint32_t a, uint32_t b)
{
    const uint64_t sum = uint64_t{a} + b;
    return sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(sum);
}

// A reliable player's gain: on top of the base, doubled from the bonus pool as far as it goes.
void ApplyGain(DisplayRatingInput& input, uint32_t base, uint32_t gain)
{
    if (gain == 0)
    {
        return;
    }
    uint32_t shown = AddCapped(base, gain);
    if (input.bonusPool > 0)
    {
        const uint32_t extra = std::min(gain, input.bonusPool);
        input.bonusPool -= extra;
        shown = AddCapped(shown, extra);
        input.bonusUsed = extra;
    }
    input.newDisplayRating = std::max(shown, base);
}

void ApplyLoss(DisplayRatingInput& input, uint32_t base, uint32_t loss, uint32_t minimum)
{
    if (loss == 0)
    {
        return;
    }
    const uint32_t shown = loss > base ? 0 : base - loss;
    input.newDisplayRating = std::max(shown, minimum);
}
}  // namespace

int32_t StatLogging::GetReportClass(int32_t endReason)
{
    switch (endReason)
    {
        case 3:
            return REPORT_LOSS_AND_RAGEQUIT;
        case 4:
        case 17:
        case 18:
            return REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS;
        case 6:
        case 14:
            return REPORT_LOSS_AND_DISCONNECT;
        case 7:
        case 10:
        case 20:
            return REPORT_DISSCONNECT;
        case 19:
            return REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS;
        default:
            return REPORT_FULL;
    }
}

const char* StatLogging::GetReportClassName(int32_t reportType)
{
    switch (reportType)
    {
        case REPORT_DISSCONNECT:
            return "REPORT_DISSCONNECT";
        case REPORT_LOSS_AND_DISCONNECT:
            return "REPORT_LOSS_AND_DISCONNECT";
        case REPORT_LOSS_AND_RAGEQUIT:
            return "REPORT_LOSS_AND_RAGEQUIT";
        case REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS:
            return "REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS";
        case REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS:
            return "REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS";
        default:
            return "";
    }
}

int32_t StatLogging::NextStreak(int32_t streak, bool won)
{
    return won ? std::max(streak, 0) + 1 : std::min(streak, 0) - 1;
}

void UpdatePlayerDisplayRating(const RatingParameters& parameters, DisplayRatingInput& input,
                               int32_t resultKind, float expectedScore)
{
    const uint32_t minimum = parameters.MinimumRating;
    const uint32_t maximum = parameters.MaximumRating;
    const uint32_t start = parameters.StartingRating;
    if (minimum == RatingParameters::kUnset || maximum == RatingParameters::kUnset ||
        start == RatingParameters::kUnset)
    {
        dbTracef("UpdatePlayerDisplayRating - tuning info is invalid.");
        return;
    }
    if (input.newRating == 0)
    {
        input.oldDisplayRating = 0;
        return;
    }
    if (input.reliability < 1.0f)
    {
        // A new player is shown below the real rating by the unreliable share of the start's
        // distance to the minimum.
        const long double below = (static_cast<long double>(start) - minimum) *
                                  (1.0L - static_cast<long double>(input.reliability));
        const long double exact = static_cast<long double>(input.newRating) - below;
        const long double bounded =
            std::clamp(exact, static_cast<long double>(std::numeric_limits<int64_t>::min()),
                       static_cast<long double>(std::numeric_limits<int64_t>::max()));
        const int64_t shown = std::clamp(static_cast<int64_t>(bounded), int64_t{minimum},
                                         std::max(int64_t{minimum}, int64_t{maximum}));
        uint32_t display = static_cast<uint32_t>(shown);
        if (display > input.newRating)
        {
            dbTracef(
                "UpdatePlayerDisplayRating: display-rating[%d] cannot be bigger than "
                "actual-rating[%d]. correct it.",
                static_cast<int>(display), static_cast<int>(input.newRating));
            display = input.newRating;
        }
        input.newDisplayRating = display;
        return;
    }
    const uint32_t base = std::max(input.oldDisplayRating, input.oldRating);
    input.oldDisplayRating = base;
    if (input.newRating > input.oldRating)
    {
        ApplyGain(input, base, input.newRating - input.oldRating);
    }
    else if (input.newRating < input.oldRating)
    {
        ApplyLoss(input, base, input.oldRating - input.newRating, minimum);
    }
    else if (resultKind == StatLogging::PS_WON && input.newRating >= maximum)
    {
        ApplyGain(input, base, static_cast<uint32_t>(kTopWinGain * Clamp01(1.0f - expectedScore)));
    }
    else if (resultKind != StatLogging::PS_WON && input.newRating <= minimum)
    {
        ApplyLoss(input, base, static_cast<uint32_t>(kBottomLossScale * Clamp01(expectedScore)),
                  minimum);
    }
}
