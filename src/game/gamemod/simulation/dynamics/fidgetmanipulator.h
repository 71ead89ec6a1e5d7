#pragma once

// A fidget move (style 0x20): the walker side-steps facing one way. The first point is marked
// (flags 0x40008, parameter 1 when the last point lies to its left or straight on, else 0) and
// every point takes the first point's direction.

#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"

class FidgetManipulator final : public SimPathManipulator
{
public:
    static constexpr uint32_t kStyle = 0x20;
    static constexpr uint32_t kFidgetFlags = 0x40008;

    FidgetManipulator() : SimPathManipulator(kStyle) {}
    void Manipulate(SimPath& path, const SPMData& context) override;
};
