#include "game/gamemodui/hudqueries.h"

#include <cstddef>

#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/uiinfo.h"

namespace HUDQueries
{
namespace
{
// The tuning's colour sets run local, enemy, ally, neutral, team0 to team5.
constexpr size_t kSetIndexOfCode[] = {0, 2, 1, 3, 4, 5, 6, 7, 8, 9};
constexpr size_t kNeutralIndex = 3;
// The tuning's defaults for a key it lacks.
constexpr uint32_t kDefaults[] = {0xFF0000FFu, 0xFFFF0000u, 0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                  0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
}  // namespace

uint32_t GetColourByCode(const ModTuning::UIInfo* tuning, size_t group, int32_t code)
{
    const size_t index = code >= 0 && static_cast<size_t>(code) < std::size(kSetIndexOfCode)
                             ? kSetIndexOfCode[code]
                             : kNeutralIndex;
    if (tuning == nullptr || group >= tuning->teamColours.size())
    {
        return kDefaults[index];
    }
    return tuning->teamColours[group][index].Packed();
}

uint32_t GetUIColourByCode(int32_t code)
{
    return GetColourByCode(GetUITuningBag(), ModTuning::UIInfo::kUI, code);
}

uint32_t GetMapColourByCode(int32_t code)
{
    return GetColourByCode(GetUITuningBag(), ModTuning::UIInfo::kMap, code);
}
}  // namespace HUDQueries
