#pragma once

// Steering with look-ahead: the heading turns at the rotation rate towards the path direction
// lookAheadTime seconds of travel ahead, so the heading may differ from the direction of
// travel; at stop points it turns in place.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class SkidModule final : public DriverModule
{
public:
    explicit SkidModule(float lookAheadTime) : m_lookAheadTime(lookAheadTime) {}
    int32_t Drive(DriveState& state) override;

private:
    float m_lookAheadTime;
};
