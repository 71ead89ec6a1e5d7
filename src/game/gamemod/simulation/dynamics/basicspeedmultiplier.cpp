/*
 * Answers 1 whatever the cell, and hands out one shared instance.
 */
#include "game/gamemod/simulation/dynamics/basicspeedmultiplier.h"

pathmap::GetSpeedMultiplier::~GetSpeedMultiplier() = default;

float BasicSpeedMultiplier::GetCellMultiplier(int32_t, int32_t) const
{
    return 1.0f;
}

std::shared_ptr<const pathmap::GetSpeedMultiplier> BasicSpeedMultiplier::Shared()
{
    // Made on the first call; later calls return the same object.
    static const std::shared_ptr<const pathmap::GetSpeedMultiplier> s_shared =
        std::make_shared<BasicSpeedMultiplier>();
    return s_shared;
}
