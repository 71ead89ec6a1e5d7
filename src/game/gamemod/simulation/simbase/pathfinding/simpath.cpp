/*
 * Holds path points in a growable block of raw pool memory. Append grows the block through
 * Reserve, which constructs copies in the new block before the old one is freed, so references to
 * points do not survive growth. The pool must outlive the path, whose destructor returns the block
 * to it.
 */
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

#include <new>
#include <utility>

#include "engine/debug/fatal.h"
#include "engine/memory/mempool.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingpool.h"

SimPath::SimPath() : SimPath(GetPathfindingMemoryPool()) {}

SimPath::SimPath(MemPool* pool) : m_pool(pool) {}

SimPath::~SimPath()
{
    MemPoolFree(m_pool, m_points);
}

void SimPath::Clear()
{
    m_size = 0;
    m_currentWaypoint = 0;
}

void SimPath::Reserve(size_t n)
{
    if (m_capacity >= n)
    {
        return;
    }
    auto* points = static_cast<SimPathPoint*>(MemPoolAlloc(m_pool, n * sizeof(SimPathPoint)));
    if (points == nullptr)
    {
        dbFatalf("SimPath: no room for %zu path points", n);
    }
    for (size_t i = 0; i < m_size; ++i)
    {
        new (&points[i]) SimPathPoint(m_points[i]);
    }
    MemPoolFree(m_pool, m_points);
    m_points = points;
    m_capacity = n;
}

void SimPath::Swap(SimPath& other)
{
    // The pool has to travel with the points, because Reserve and the destructor free the block
    // through it.
    std::swap(m_pool, other.m_pool);
    std::swap(m_points, other.m_points);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
}

void SimPath::Append(const SimPathPoint& point)
{
    const SimPathPoint copy = point;  // the point may live in the storage Reserve releases
    if (m_size == m_capacity)
    {
        // Starting from nothing the capacity goes 8, 16, 32; a block reserved for exactly 5 points
        // grows to 10.
        Reserve(m_capacity < 4 ? 8 : m_capacity * 2);
    }
    new (&m_points[m_size]) SimPathPoint(copy);
    ++m_size;
}
