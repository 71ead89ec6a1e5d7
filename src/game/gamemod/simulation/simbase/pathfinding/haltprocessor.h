#pragma once

// What the path planner asks when a moving unit is told to stop: the path it follows while it
// brakes. The pathfinder holds the game world's implementation (ModHaltProcessor).

class Entity;
class SimPath;

class HaltProcessor
{
public:
    virtual ~HaltProcessor() = default;
    // True when `path` was replaced by the halting path; false leaves it unchanged.
    virtual bool TruncateToHalt(SimPath& path, Entity* entity) = 0;
};
