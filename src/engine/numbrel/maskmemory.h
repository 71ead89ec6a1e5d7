#pragma once

#include <cstddef>
#include <cstdint>

namespace Numbrel
{
// ANDs each of the wordCount 32-bit words starting at words with mask; words may be null when
// wordCount is 0.
void ANDMaskMemory(uint32_t* words, uint32_t mask, size_t wordCount);
}  // namespace Numbrel
