#pragma once

// Packs blocks into one texture page row by row: every texel row remembers how far to the right
// it is used, and a block of h rows goes to the h consecutive rows whose widest used width is
// smallest (the topmost such rows on ties), starting at that width. Blocks are never freed one
// by one; a page is refilled from empty. Texture packs and font pages place their blocks with it.

#include "engine/math/pagespaceallocator.h"

#include <cstdint>

class PagePacker
{
public:
    // An empty page of width x height texels.
    PagePacker(uint32_t width, uint32_t height);

    // Reserves a width x height block: true with its top-left corner; false, the packer
    // unchanged, when the block is larger than the page or empty, the free area is smaller than
    // the block, or no rows leave the block inside the page.
    bool Allocate(uint32_t width, uint32_t height, uint32_t& x, uint32_t& y);

    uint32_t GetWidth() const { return m_rows.GetDepthLimit(); }
    uint32_t GetHeight() const { return m_rows.GetColumnCount(); }
    // The texels still free; texels left of a block's right edge in its rows count as used.
    uint64_t GetFreeArea() const { return m_rows.GetFreeArea(); }
    // The largest right edge and bottom edge (exclusive) of any block placed so far.
    uint32_t GetUsedRight() const { return m_rows.GetUsedDepth(); }
    uint32_t GetUsedBottom() const { return m_rows.GetUsedColumns(); }

private:
    // Rows are the allocator's columns; a row's used width is its fill.
    PageSpaceAllocator m_rows;
};
