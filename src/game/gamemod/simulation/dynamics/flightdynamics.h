#pragma once

// A flying unit: ground dynamics over the same pathfinding data in the flying occupancy layer
// (pass mask 4), lifted after every step to its height above the terrain (0 unless the spawn
// code sets the blueprint's initial height, so an unplaced flyer skims the ground).

#include "game/gamemod/simulation/dynamics/grounddynamics.h"

class FlightDynamics final : public GroundDynamics
{
public:
    static constexpr uint32_t kFlightPassLayer = 4;

    FlightDynamics(Entity& entity, float speed, float rotationRate, float acceleration,
                   float deceleration, std::unique_ptr<DriverModuleChain> driver);

    void Simulate() override;
    float GetHeightAboveTerrain() const { return m_heightAboveTerrain; }
    void SetHeightAboveTerrain(float height) { m_heightAboveTerrain = height; }

private:
    float m_heightAboveTerrain = 0.0f;
};
