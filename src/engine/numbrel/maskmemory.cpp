/*
 * Clears in place, in each word, the bits that mask lacks.
 */
#include "engine/numbrel/maskmemory.h"

namespace Numbrel
{
void ANDMaskMemory(uint32_t* words, uint32_t mask, size_t wordCount)
{
    for (size_t i = 0; i < wordCount; ++i)
    {
        words[i] &= mask;
    }
}
}  // namespace Numbrel
