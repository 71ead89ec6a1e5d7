/*
 * Checks that InitSpeechRequest resets a used record to its defaults and gives it the next id from
 * a counter shared by all threads. One test dirties a record first; the other draws ids from four
 * threads at once.
 */
#include "game/gamemodui/speechrequest.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace
{
TEST(SpeechRequest, InitClearsTheRecordAndNumbersIt)
{
    SpeechRequest first;
    // Each field set here differs from its default, so a reset that skips one shows up; note that
    // showSubtitle goes back to true.
    first.speaker = &first;
    first.subtitle = u"For the Emperor!";
    first.repeatCount = 3;
    first.position = {0.5f, 0.25f};
    first.showSubtitle = false;
    first.interruptCurrent = true;
    InitSpeechRequest(first);
    EXPECT_EQ(first.speaker, nullptr);
    EXPECT_TRUE(first.subtitle.empty());
    EXPECT_EQ(first.repeatCount, 0u);
    EXPECT_EQ(first.position, (Math::Vector2f{}));
    EXPECT_TRUE(first.showSubtitle);
    EXPECT_FALSE(first.interruptCurrent);
    EXPECT_FALSE(first.localOnly);

    SpeechRequest second;
    InitSpeechRequest(second);
    EXPECT_EQ(second.id, first.id + 1);
}

TEST(SpeechRequest, IdsStayUniqueAcrossThreads)
{
    std::vector<std::vector<uint32_t>> ids(4);
    std::vector<std::thread> threads;
    // The outer vector already has its four lists, so the captured references stay valid. Each
    // thread writes to its own list and needs no lock, and the lists are read only after the
    // joins.
    for (auto& list : ids)
    {
        threads.emplace_back(
            [&list]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    SpeechRequest r;
                    InitSpeechRequest(r);
                    list.push_back(r.id);
                }
            });
    }
    for (std::thread& t : threads)
    {
        t.join();
    }
    std::set<uint32_t> all;
    for (const auto& list : ids)
    {
        all.insert(list.begin(), list.end());
    }
    // 4 * 1000 ids; a duplicate would collapse in the set and lower the count.
    EXPECT_EQ(all.size(), 4000u);
}
}  // namespace
