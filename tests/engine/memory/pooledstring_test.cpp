/*
 * Checks that equal texts share one stored copy, counted by its holders, and that the copy goes
 * away with the last of them. The store belongs to the whole process, so the tests compare its
 * count with the value at their start. Shared storage is proved by comparing the addresses from
 * c_str(), not just the characters.
 */
#include "engine/memory/pooledstring.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Memory::PooledString;

TEST(PooledString, EqualTextsShareOneStoredCopyUntilTheLastHolderGoes)
{
    const size_t before = PooledString::StoredCount();
    const std::string source = "Data:art/textures/ground.dds trailing";
    {
        // The view ends inside the longer source string and has no terminator at its end, so the
        // stored copy has to add one.
        PooledString a(std::string_view(source).substr(0, 28));
        // The temporary string is gone after this line; the text must live on in the store.
        PooledString b(std::string("Data:art/textures/ground.dds"));
        PooledString other("Data:art/textures/sky.dds");
        // Three holders but two different texts.
        EXPECT_EQ(PooledString::StoredCount(), before + 2);
        EXPECT_EQ(a.c_str(), b.c_str());
        EXPECT_TRUE(a == b);
        EXPECT_FALSE(a == other);
        EXPECT_STREQ(a.c_str(), "Data:art/textures/ground.dds");  // terminated after the cut
        EXPECT_EQ(a.size(), 28u);

        PooledString copy = a;
        PooledString moved = std::move(b);
        // A moved-from string is empty and holds no share in the text any longer.
        EXPECT_TRUE(b.empty());
        EXPECT_TRUE(moved == copy);
        // Assigning drops the old share first held here. The ground text is left with a and moved,
        // and the next two lines release those.
        copy = other;
        EXPECT_TRUE(copy == other);
        a = PooledString();
        moved = PooledString();
        EXPECT_EQ(PooledString::StoredCount(), before + 1);  // ground.dds had no holder left
    }
    EXPECT_EQ(PooledString::StoredCount(), before);
}

TEST(PooledString, EmptyTextStoresNothing)
{
    const size_t before = PooledString::StoredCount();
    PooledString none;
    // Empty text equals a default-made string: c_str() still gives a valid empty string, but
    // nothing is stored.
    PooledString empty("");
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_TRUE(none == empty);
    EXPECT_EQ(empty.view().size(), 0u);
    EXPECT_EQ(PooledString::StoredCount(), before);
}

TEST(PooledString, ThreadsMakingTheSameTextsGetTheSameCopies)
{
    const size_t before = PooledString::StoredCount();
    constexpr int kThreads = 4;
    // Sized before the threads start, and each thread appends to its own element only, so the
    // vectors need no lock.
    std::vector<std::vector<PooledString>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&made, t]
            {
                for (int round = 0; round < 50; ++round)
                {
                    for (int i = 0; i < 20; ++i)
                    {
                        // The threads make 4 * 50 * 20 = 4000 strings from 20 texts. The first
                        // round races to store them; later rounds add and drop shares while the
                        // copies kept from round 0 hold the texts alive.
                        PooledString text("name-" + std::to_string(i));
                        if (round == 0)
                        {
                            made[t].push_back(text);
                        }
                    }
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(PooledString::StoredCount(), before + 20);
    for (int t = 1; t < kThreads; ++t)
    {
        for (int i = 0; i < 20; ++i)
        {
            // The threads must have received the same stored copy, whichever of them came first.
            EXPECT_EQ(made[t][i].c_str(), made[0][i].c_str());
        }
    }
    // Releases the last holders, here on the main thread and not on the one that made them.
    made.clear();
    EXPECT_EQ(PooledString::StoredCount(), before);
}
}  // namespace
