/*
 * Appends behind the live cells, reusing taken slots before growing: with 1024 slots full and 10
 * taken, the other 1014 move down and no memory is allocated.
 */
#include "game/gamemod/simulation/simbase/pathfinding/floodfillqueue.h"

#include <algorithm>

void FloodFillQueue::Push(const PathCell& cell)
{
    if (m_count >= m_slots.size())
    {
        if (m_head > 0)
        {
            std::copy(m_slots.begin() + m_head, m_slots.begin() + m_count, m_slots.begin());
            m_count -= m_head;
            m_head = 0;
        }
        else
        {
            m_slots.resize(std::max<size_t>(m_slots.size() * 2, kInitialSlots));
        }
    }
    m_slots[m_count] = cell;
    ++m_count;
}
