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
    // The start column whose covered columns reach least far; the first on ties.
    uint32_t bestFill = m_depthLimit;
    uint32_t bestColumn = 0;
    for (uint32_t c = 0; c + span <= m_columnCount; ++c)
    {
        const uint32_t fill =
            *std::max_element(m_columnFill.begin() + c, m_columnFill.begin() + c + span);
        if (fill < bestFill)
        {
            bestFill = fill;
            bestColumn = c;
        }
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
