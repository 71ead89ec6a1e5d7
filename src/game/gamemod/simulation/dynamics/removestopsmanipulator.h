#pragma once

// Walkers walk through their path's stop and hold points: their bits are cleared on every point
// but the last, and on the last too while the walker charges into melee. Nothing for a path of
// one point or a path style with bit 0x2.

#include <functional>
#include <utility>

#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"

class RemoveStopsManipulator final : public SimPathManipulator
{
public:
    static constexpr uint32_t kStopBits = 0x5;
    static constexpr uint32_t kKeepStopsStyle = 0x2;

    // `isCharging` answers the walker's melee charge; none: never.
    explicit RemoveStopsManipulator(std::function<bool()> isCharging = {})
        : SimPathManipulator(kAllStyles), m_isCharging(std::move(isCharging))
    {
    }
    void Manipulate(SimPath& path, const SPMData& context) override;

private:
    std::function<bool()> m_isCharging;
};
