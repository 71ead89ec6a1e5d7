#pragma once

// Walkers: moves the unit itself along the path, playing the timed transitions and gait
// changes of locomotion points, starting fidgets and pivots, and turning the heading towards the
// path a little ahead (at the last point it may spend the step's remaining time turning).

#include <cstdint>

#include "game/gamemod/simulation/dynamics/drivermodule.h"

class Entity;
struct SimPathPoint;

class LocomotionModule final : public DriverModule
{
public:
    static constexpr int32_t kNoGait = 6;
    // The speed of gait (speed class) 0-5: the entity's maximum speed times the class's factor,
    // the reference speed's without an entity; 0 for no gait.
    static float GaitSpeed(const Entity* entity, int32_t gait);

    int32_t Drive(DriveState& state) override;
    float GetTransitionTimer() const { return m_transitionTimer; }
    int32_t GetGait() const { return m_gait; }

private:
    int32_t Step(DriveState& state);
    // A gait change point starts its transition on the posture extension; the last point stops
    // the unit and its locomotion.
    void ReachPoint(DriveState& state, const SimPathPoint& point, bool last);

    float m_transitionTimer = -1.0f;
    int32_t m_gait = kNoGait;
    int32_t m_gaitRow = 3;
};
