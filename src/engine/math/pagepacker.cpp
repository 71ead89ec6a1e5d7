/*
 * Turns blocks sideways for the column allocator: width becomes depth, height becomes span.
 */
#include "engine/math/pagepacker.h"

PagePacker::PagePacker(uint32_t width, uint32_t height) : m_rows(width, height) {}

bool PagePacker::Allocate(uint32_t width, uint32_t height, uint32_t& x, uint32_t& y)
{
    return m_rows.Allocate(width, height, x, y);
}
