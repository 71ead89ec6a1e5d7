#pragma once

// A pivot move (style 0x2): the first point is marked for the pivot (flags 0x80008).

#include "game/gamemod/simulation/dynamics/simpathmanipulator.h"

class PivotManipulator final : public SimPathManipulator
{
public:
    static constexpr uint32_t kStyle = 0x2;
    static constexpr uint32_t kPivotFlags = 0x80008;

    PivotManipulator() : SimPathManipulator(kStyle) {}
    void Manipulate(SimPath& path, const SPMData& context) override;
};
