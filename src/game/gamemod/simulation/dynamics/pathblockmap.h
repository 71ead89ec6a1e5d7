#pragma once

// What the straight-line stand-in of the ground path request asks of the cells of the world:
// the impassability bits of a cell (ImpassMap's bits) and what holds it. The match installs
// the one it has; without one every cell is open and held by nothing. Simulation thread.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class Entity;

class PathBlockMap
{
public:
    // What holds a cell for a mover.
    enum Holder : int32_t
    {
        H_None = 0,
        H_Building = 2,
        H_Entity = 3,
    };

    virtual ~PathBlockMap() = default;
    // The impassability bits of the cell; 0 outside the map.
    virtual uint8_t GetImpassBits(const PathCell& cell) const = 0;
    // What holds the cell for the mover (never the mover itself).
    virtual Holder GetHolder(const PathCell& cell, const Entity& mover) const = 0;

    // The installed map, null for none (open land).
    static const PathBlockMap* Instance();
    static void SetInstance(const PathBlockMap* map);
};
