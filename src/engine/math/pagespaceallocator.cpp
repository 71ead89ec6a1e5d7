#include "engine/math/pagespaceallocator.h"

#include <algorithm>

PageSpaceAllocator::PageSpaceAllocator(uint32_t depthLimit, uint32_t columnCount)
    : m_depthLimit(depthLimit), m_columnCount(columnCount)
{
    Reset();
}

void PageSpaceAllocator::Reset()
{
    m_columnFill.assign(m_columnCount, 0);
    m_freeArea = uint64_t{m_depthLimit} * m_columnCount;
    m_usedDepth = 0;
    m_usedColumns = 0;
}

bool PageSpaceAllocator::Allocate(uint32_t depth, uint32_t span, uint32_t& fillOffset,
                                  uint32_t& firstColumn)
{
    if (depth == 0 || span == 0 || depth > m_depthLimit || span > m_columnCount ||
        uint64_t{depth} * span > m_freeArea)
    {
        return false;
    }
    // The start column whose covered columns reach least far; the first on ties. A column
    // filled at least as far as the best place found so far rules out every window over it, so
    // each window is read from its last column back and the search jumps past such a column.
    const uint32_t* fills = m_columnFill.data();
    uint32_t bestFill = m_depthLimit;
    uint32_t bestColumn = 0;
    uint32_t start = 0;
    while (start + span <= m_columnCount)
    {
        uint32_t c = start + span;
        uint32_t reach = 0;
        while (c != start && fills[c - 1] < bestFill)
        {
            --c;
            reach = std::max(reach, fills[c]);
        }
        if (c != start)
        {
            start = c;  // past the column filled too far
            continue;
        }
        bestFill = reach;
        bestColumn = start;
        if (bestFill == 0)
        {
            break;  // nothing lies lower
        }
        ++start;
    }
    const uint64_t top = uint64_t{bestFill} + depth;
    if (top > m_depthLimit)
    {
        return false;
    }
    for (uint32_t c = bestColumn; c < bestColumn + span; ++c)
    {
        m_freeArea -= top - m_columnFill[c];
        m_columnFill[c] = static_cast<uint32_t>(top);
    }
    fillOffset = bestFill;
    firstColumn = bestColumn;
    m_usedDepth = std::max(m_usedDepth, static_cast<uint32_t>(top));
    m_usedColumns = std::max(m_usedColumns, bestColumn + span);
    return true;
}
