#pragma once

// Which entity holds each precise cell (the ground footprint fills it): one id per cell, 0 when
// free. The cells live in the pathfinding pool. Simulation thread.

#include <cstdint>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class ReservationMap
{
public:
    ReservationMap() = default;
    ~ReservationMap();
    ReservationMap(const ReservationMap&) = delete;
    ReservationMap& operator=(const ReservationMap&) = delete;

    // Nothing when the size is unchanged; otherwise the old cells go back to the pool and
    // width x height new ones (none when either side is 0 or below) are taken, not cleared.
    void Resize(int32_t width, int32_t height);
    // Every cell free.
    void Clear();

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool Contains(const PathCell& cell) const
    {
        return cell.x >= 0 && cell.y >= 0 && cell.x < m_width && cell.y < m_height;
    }
    // 0 outside the map.
    uint32_t Get(const PathCell& cell) const;
    // Nothing outside the map.
    void Set(const PathCell& cell, uint32_t entityId);
    // Every cell of the square of `size` cells centred on the cell (size / 2 either way,
    // clipped to the map) is free or held by allowedId; sizes 0 and 1 test the cell alone.
    bool IsCellFreeOfReservation(const PathCell& cell, int32_t size, uint32_t allowedId) const;

private:
    uint32_t* m_data = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
