#pragma once

// The speed multiplier of ground that slows no one: 1 for every cell. The dynamics factory
// hands it to the ground and flight dynamics it builds.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/dynamics/getspeedmultiplier.h"

class BasicSpeedMultiplier : public pathmap::GetSpeedMultiplier
{
public:
    float GetCellMultiplier(int32_t cellX, int32_t cellZ) const override;

    // The one instance every dynamics shares.
    static std::shared_ptr<const pathmap::GetSpeedMultiplier> Shared();
};
