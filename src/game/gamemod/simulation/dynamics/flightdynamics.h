#pragma once

// A flying unit: ground dynamics over the same pathfinding data in the flying occupancy layer
// (pass mask 4), lifted after every step to its height above the terrain (0 unless the spawn
// code sets the blueprint's initial height, so an unplaced flyer skims the ground). The height
// is saved with the movement.

#include <span>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamics.h"

class FlightDynamics final : public GroundDynamics
{
public:
    static constexpr uint32_t kFlightPassLayer = 4;

    FlightDynamics(Entity& entity, float speed, float rotationRate, float acceleration,
                   float deceleration, std::unique_ptr<DriverModuleChain> driver);

    void Simulate() override;
    // The ground record, then the flight's own: a version byte (1) and the height above the
    // terrain (0 to 100); a record whose flight part does not read changes nothing.
    std::vector<uint8_t> SaveState() const override;
    bool RestoreState(std::span<const uint8_t> bytes) override;
    float GetHeightAboveTerrain() const { return m_heightAboveTerrain; }
    void SetHeightAboveTerrain(float height) { m_heightAboveTerrain = height; }

    // For the match summary only (never read by the simulation): the ground distance every
    // flying unit of the process has flown since the last reset.
    static double GetDistanceFlown();
    static void ResetDistanceFlown();

private:
    float m_heightAboveTerrain = 0.0f;
};
