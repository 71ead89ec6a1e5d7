#pragma once

// Places rectangles on one texture page with a skyline rule: the page is divided into columns
// along one axis, each column remembers how far it is filled along the other, and a new
// rectangle goes where the columns it covers are least filled (the first such place on ties).
// Rectangles are never freed one by one; a page is refilled from empty (Reset).

#include <cstdint>
#include <vector>

class PageSpaceAllocator
{
public:
    // A page depthLimit deep along the fill axis and columnCount wide.
    PageSpaceAllocator(uint32_t depthLimit, uint32_t columnCount);

    // Places a rectangle `depth` deep over `span` columns: true with the fill offset and the
    // first column; false, the page unchanged, when it does not fit or either size is 0.
    bool Allocate(uint32_t depth, uint32_t span, uint32_t& fillOffset, uint32_t& firstColumn);
    // Empties the page.
    void Reset();

    uint32_t GetDepthLimit() const { return m_depthLimit; }
    uint32_t GetColumnCount() const { return m_columnCount; }
    // The area still free; the area below a placement's top counts as used.
    uint64_t GetFreeArea() const { return m_freeArea; }
    // The largest fill reached and the largest column end reached by any placement.
    uint32_t GetUsedDepth() const { return m_usedDepth; }
    uint32_t GetUsedColumns() const { return m_usedColumns; }

private:
    uint32_t m_depthLimit;
    uint32_t m_columnCount;
    std::vector<uint32_t> m_columnFill;
    uint64_t m_freeArea = 0;
    uint32_t m_usedDepth = 0;
    uint32_t m_usedColumns = 0;
};
