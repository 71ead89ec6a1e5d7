/*
 * Stores one entity id per cell in a flat row-by-row array taken from the pathfinding pool. Resize
 * has to come first, and Clear after each change of size, before the ids mean anything. Reads and
 * writes go through Contains, so a cell outside the map reads as free and swallows writes.
 */
#include "game/gamemod/simulation/simbase/pathfinding/reservationmap.h"

#include <algorithm>

#include "engine/debug/fatal.h"
#include "engine/memory/mempool.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingpool.h"

ReservationMap::~ReservationMap()
{
    MemPoolFree(GetPathfindingMemoryPool(), m_data);
}

void ReservationMap::Resize(int32_t width, int32_t height)
{
    if (width == m_width && height == m_height)
    {
        return;
    }
    // The old block is returned before the new one is requested, so both need not fit in the pool
    // together. Zeroing the sizes makes Contains refuse every cell if the function leaves early.
    MemPoolFree(GetPathfindingMemoryPool(), m_data);
    m_data = nullptr;
    m_width = 0;
    m_height = 0;
    if (width <= 0 || height <= 0)
    {
        return;
    }
    // Multiplied as size_t, since the product of two int32 sides could overflow.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_data = static_cast<uint32_t*>(MemPoolAlloc(GetPathfindingMemoryPool(), count * 4u));
    if (m_data == nullptr)
    {
        dbFatalf("ReservationMap: no room for %d x %d cells", width, height);
    }
    m_width = width;
    m_height = height;
}

void ReservationMap::Clear()
{
    // On a map without cells the count is 0 and the null pointer is not touched.
    std::fill_n(m_data, static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0u);
}

uint32_t ReservationMap::Get(const PathCell& cell) const
{
    if (!Contains(cell))
    {
        return 0;
    }
    return m_data[static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) +
                  static_cast<size_t>(cell.x)];
}

void ReservationMap::Set(const PathCell& cell, uint32_t entityId)
{
    if (Contains(cell))
    {
        m_data[static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) +
               static_cast<size_t>(cell.x)] = entityId;
    }
}

bool ReservationMap::IsCellFreeOfReservation(const PathCell& cell, int32_t size,
                                             uint32_t allowedId) const
{
    const auto freeFor = [&](const PathCell& c)
    {
        const uint32_t id = Get(c);
        // The allowed id lets an entity pass over cells it has reserved itself.
        return id == 0 || id == allowedId;
    };
    if (size <= 1)
    {
        return freeFor(cell);
    }
    // In 64 bits: a cell far outside the map must not wrap round into it.
    const int64_t half = size / 2;
    // Size 3 at column 0 has half 1 and tests columns 0 to 1 after clipping. An even size 4 has
    // half 2 and so covers five columns, like size 5. A square wholly outside the map leaves the
    // loops empty and counts as free.
    const int64_t x0 = std::max<int64_t>(cell.x - half, 0);
    const int64_t y0 = std::max<int64_t>(cell.y - half, 0);
    const int64_t x1 = std::min<int64_t>(cell.x + half, int64_t{m_width} - 1);
    const int64_t y1 = std::min<int64_t>(cell.y + half, int64_t{m_height} - 1);
    for (int64_t y = y0; y <= y1; ++y)
    {
        for (int64_t x = x0; x <= x1; ++x)
        {
            if (!freeFor(PathCell{static_cast<int32_t>(x), static_cast<int32_t>(y)}))
            {
                return false;
            }
        }
    }
    return true;
}
