#pragma once

// What one drive step works on: the unit, its path and pathing parameters, the three switches of
// the position test, the step's limits and the pose, speed and time the driver modules change.
// Filled by the ground dynamics before the chain runs and read back after it. Lives on the stack.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class Entity;
class SimPath;
struct GroundMovementMaps;

struct DriveState
{
    Entity* entity = nullptr;
    SimPath* path = nullptr;
    PathingParams params;
    // The position test: only occupancy, none at all, or no occupancy.
    bool skipClearance = false;
    bool skipAll = false;
    bool skipOccupancy = false;
    // The occupancy test's priority and pass layers; the maps it reads (null: open land).
    int32_t priority = 1;
    uint32_t passLayer = 2;
    const GroundMovementMaps* maps = nullptr;

    float maxSpeed = 0.0f;      // per second
    float rotationRate = 0.0f;  // radians per second
    float acceleration = 0.0f;
    float deceleration = 0.0f;
    Math::Vector2f position;
    Math::Vector2f heading{0.0f, 1.0f};
    float speed = 0.0f;
    float timeLeft = 0.0f;  // seconds of the step still to spend
    // A look ahead over a copy of the path: the modules tell the entity nothing and keep their
    // own state as it was.
    bool predicting = false;
};
