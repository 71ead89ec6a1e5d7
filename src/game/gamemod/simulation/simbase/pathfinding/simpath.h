#pragma once

// A unit's path: path points (position, direction, flags, duration, parameter) in storage taken
// from a memory pool (the pathfinding pool unless another is given), and the index of the point
// being approached. Flag bits: 0x1 stop point, 0x2 end of a leg, 0x4 hold point, 0x10 the leg
// continues into the next sector. Simulation thread.

#include <cstddef>
#include <cstdint>

#include "game/gamemod/simulation/customdata/commandrecords.h"

class MemPool;

class SimPath
{
public:
    static constexpr uint32_t kStopPoint = 0x1;
    static constexpr uint32_t kLegEnd = 0x2;
    static constexpr uint32_t kHoldPoint = 0x4;
    static constexpr uint32_t kSectorEnd = 0x10;

    SimPath();
    explicit SimPath(MemPool* pool);
    ~SimPath();
    SimPath(const SimPath&) = delete;
    SimPath& operator=(const SimPath&) = delete;

    // Empties the points (the storage is kept) and sets the current waypoint to 0.
    void Clear();
    // When the capacity is below n: room for exactly n points from the pool, the points moved
    // over, the old storage released.
    void Reserve(size_t n);
    // Exchanges the point storage and the pools; the current waypoints stay.
    void Swap(SimPath& other);
    // Grows to twice the capacity (at least 8) when full.
    void Append(const SimPathPoint& point);

    size_t GetSize() const { return m_size; }
    size_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_size == 0; }
    const SimPathPoint& operator[](size_t i) const { return m_points[i]; }
    SimPathPoint& operator[](size_t i) { return m_points[i]; }
    const SimPathPoint* begin() const { return m_points; }
    const SimPathPoint* end() const { return m_points + m_size; }
    SimPathPoint& Back() { return m_points[m_size - 1]; }

    uint32_t GetCurrentWaypoint() const { return m_currentWaypoint; }
    void SetCurrentWaypoint(uint32_t index) { m_currentWaypoint = index; }

private:
    MemPool* m_pool;
    SimPathPoint* m_points = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    uint32_t m_currentWaypoint = 0;
};
