#pragma once

// The cell-equivalence question of the sector map: do two cells belong together in one
// sector? SetReference remembers a cell; Test answers whether another cell matches it.

#include <cstdint>

#include "game/gamemod/simulation/grounddynamicsutils.h"

namespace pathmap
{
class IsEquivalent
{
public:
    virtual ~IsEquivalent() = default;
    virtual uint8_t SetReference(const PathCell& cell) = 0;
    virtual bool Test(const PathCell& cell) const = 0;
};
}  // namespace pathmap
