#pragma once

// The cover-spot search plan steps use to send a member to cover near a point: over the world's
// cover spots (CoverSpotManager), object cover first, then terrain cover, within the radius of
// the point, the one nearest to it that is not reserved this update, keeps the minimum distance
// to the target, lies within the half-angle of the line from the target to the point and, when
// asked, has line of fire to the target. Without an installed cover-spot manager it finds
// nothing. Simulation thread.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class Entity;
class SpotReservationGrid;

struct CoverSpotQuery
{
    float radius = 0.0f;
    Target target;
    float halfAngleDegrees = 180.0f;  // 180 and above: every direction
    float minDistanceToTarget = 0.0f;
    bool requireLineOfSight = false;
    float ringRadius = 0.0f;  // kept for the search's rings; the nearest spot wins here
    int32_t mode = 2;
    const SpotReservationGrid* reservations = nullptr;
    // Result
    Math::Vector2f spot{0.0f, 0.0f};
    uint32_t coverEntityID = 0;  // 0 for terrain cover
};

// 0 when it found a spot (the query's result filled), 1 otherwise.
int32_t FindCoverSpot(CoverSpotQuery& query, const Entity& member, const Math::Vector2f& origin);
