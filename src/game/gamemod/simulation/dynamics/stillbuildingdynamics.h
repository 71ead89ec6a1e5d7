#pragma once

// The stand-in of the building dynamics until the movement subsystem brings its own: a
// building that never moves.

#include "engine/corvane/entity/entitydynamics.h"

class StillBuildingDynamics : public EntityDynamics
{
public:
    explicit StillBuildingDynamics(Entity& entity) : EntityDynamics(entity) {}

    int32_t GetDynamicsType() const override { return DT_Building; }
    void Simulate() override {}
    bool NeedsSimulate() const override { return false; }
};
