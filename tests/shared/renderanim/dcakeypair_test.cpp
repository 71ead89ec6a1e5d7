/*
 * Walks a table of key pairs through DcaKeyPairDiffers and prints the four key names when a case
 * fails.
 */
#include "shared/renderanim/dcakeypair.h"

#include <gtest/gtest.h>

namespace
{
TEST(DcaKeyPair, DiffersUnlessBothKeysAreEqual)
{
    const dca::Key idle = dca::GetKey("idle");
    const dca::Key walk = dca::GetKey("walk");
    const struct
    {
        // Position matters: swapping idle and walk counts as a difference, and a match in one half
        // is not enough to make two pairs equal.
        DcaKeyPair a, b;
        bool differs;
    } cases[] = {
        {{idle, walk}, {idle, walk}, false},
        {{idle, walk}, {walk, idle}, true},
        {{idle, walk}, {idle, idle}, true},
        {{idle, walk}, {walk, walk}, true},
        {{}, {}, false},
        {{idle, dca::Key::INVALID}, {idle, dca::Key::INVALID}, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DcaKeyPairDiffers(c.a, c.b), c.differs)
            << dca::GetString(c.a.first) << "/" << dca::GetString(c.a.second) << " vs "
            << dca::GetString(c.b.first) << "/" << dca::GetString(c.b.second);
    }
}
}  // namespace
