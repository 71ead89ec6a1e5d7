#pragma once

// What the path manipulators of a unit last ran with: its pathing parameters, the world's
// precise map and occupancy answers (for line tests; null: open land), the unit itself (never in
// its own way) and its path-cost functor (null: the basic cost), its speeds and rotation rate,
// the path style and the facing wanted at the end (zero for partial paths). Written into the
// sync token of a path request.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class CRCBlock;
class Entity;
class IPathCells;
namespace pathmap
{
class GetPathCost;
}

struct SPMData
{
    PathingParams params;
    const IPathCells* cells = nullptr;
    const Entity* entity = nullptr;
    const pathmap::GetPathCost* pathCost = nullptr;
    float maxSpeed = 0.0f;
    float currentSpeed = 0.0f;
    float rotationRate = 0.0f;
    uint32_t style = 0;
    Math::Vector2f finalDirection;

    // "SPMData": "attr:precise size", "attr:pass type", "attr:priority", "max speed",
    // "turn speed", "path style".
    void GetSyncToken(CRCBlock& block) const;
};
