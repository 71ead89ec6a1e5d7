#pragma once

// The first-in-first-out cell queue of the sector map's flood fills. The live cells are the
// slots head .. count - 1; the queue never wraps: when the back is full, the live cells move
// down to slot 0 (when some were taken) or the slots double (when none were). The fills reset,
// take and test it directly. Starts with 1024 slots.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"

class FloodFillQueue
{
public:
    static constexpr uint32_t kInitialSlots = 1024;

    FloodFillQueue() : m_slots(kInitialSlots) {}

    void Push(const PathCell& cell);
    void Reset()
    {
        m_head = 0;
        m_count = 0;
    }
    bool IsEmpty() const { return m_head == m_count; }
    // The cell in slot head; the caller has checked IsEmpty.
    PathCell Take() { return m_slots[m_head++]; }

    uint32_t GetHead() const { return m_head; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetSlotCount() const { return static_cast<uint32_t>(m_slots.size()); }
    const PathCell& GetSlot(uint32_t slot) const { return m_slots[slot]; }

private:
    uint32_t m_head = 0;
    uint32_t m_count = 0;
    std::vector<PathCell> m_slots;
};
