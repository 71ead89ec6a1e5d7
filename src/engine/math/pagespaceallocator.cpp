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
    m_window.assign(m_columnCount, 0);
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
    // The start column whose covered columns reach least far; the first on ties. The window's
    // largest fill is kept as it slides: `m_window` holds the columns of the window whose fill
    // no later column of the window reaches, their fills decreasing, so its front is the
    // window's largest. A window reaching the page's depth can never take the rectangle.
    uint32_t bestFill = m_depthLimit;
    uint32_t bestColumn = 0;
    uint32_t front = 0;
    uint32_t back = 0;
    for (uint32_t c = 0; c < m_columnCount; ++c)
    {
        const uint32_t fill = m_columnFill[c];
        while (back != front && m_columnFill[m_window[back - 1]] <= fill)
        {
            --back;
        }
        m_window[back++] = c;
        if (c + 1 < span)
        {
            continue;
        }
        const uint32_t start = c + 1 - span;
        if (m_window[front] < start)
        {
            ++front;
        }
        const uint32_t windowFill = m_columnFill[m_window[front]];
        if (windowFill < bestFill)
        {
            bestFill = windowFill;
            bestColumn = start;
            if (bestFill == 0)
            {
                break;  // nothing lies lower
            }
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
