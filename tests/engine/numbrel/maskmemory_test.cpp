#include "engine/numbrel/maskmemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
TEST(ANDMaskMemory, MasksExactlyTheGivenWords)
{
    // Fog-of-war cells: only the explored bit of each player (bit 0 of each nibble) survives.
    std::vector<uint32_t> words = {0xFFFFFFFFu, 0x12345678u, 0x00000000u, 0xEEEEEEEEu,
                                   0x11111111u, 0xABCDEF01u, 0xFFFFFFFFu};
    Numbrel::ANDMaskMemory(words.data() + 1, 0x11111111u, 5);
    EXPECT_EQ(words, (std::vector<uint32_t>{0xFFFFFFFFu, 0x10101010u, 0x00000000u, 0x00000000u,
                                            0x11111111u, 0x01010101u, 0xFFFFFFFFu}));
}

TEST(ANDMaskMemory, ZeroCountTouchesNothing)
{
    uint32_t word = 0xDEADBEEFu;
    Numbrel::ANDMaskMemory(&word, 0u, 0);
    Numbrel::ANDMaskMemory(nullptr, 0u, 0);
    EXPECT_EQ(word, 0xDEADBEEFu);
}

// Large enough for any vectorised loop body, and a tail that starts off any vector boundary.
TEST(ANDMaskMemory, LongUnalignedRunsAreMaskedWholly)
{
    std::vector<uint32_t> words(1031);
    for (size_t i = 0; i < words.size(); ++i)
    {
        words[i] = static_cast<uint32_t>(i * 2654435761u);
    }
    std::vector<uint32_t> expected = words;
    for (size_t i = 3; i < expected.size(); ++i)
    {
        expected[i] &= 0xF0F0F00Fu;
    }
    Numbrel::ANDMaskMemory(words.data() + 3, 0xF0F0F00Fu, words.size() - 3);
    EXPECT_EQ(words, expected);
}
}  // namespace
