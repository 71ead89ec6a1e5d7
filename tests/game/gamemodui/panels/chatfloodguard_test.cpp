/*
 * Feeds lines with a time and a length to a flood guard and checks which are refused. A line is
 * refused when it would be the twenty-first within thirty seconds or would bring the average
 * length above 255, and a refused line is not recorded. The first test gives each case a guard of
 * its own and passes the time in; the second goes through the process-wide function, which reads
 * the calendar clock and keeps its records between calls.
 */
#include "game/gamemodui/panels/chatfloodguard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"

namespace
{
struct Line
{
    uint32_t time;    // calendar seconds
    uint32_t length;  // characters
    bool refused;
};

// `count` lines of `length` characters at `time`, each accepted.
std::vector<Line> Accepted(uint32_t count, uint32_t time, uint32_t length)
{
    return std::vector<Line>(count, Line{time, length, false});
}

std::vector<Line> Join(std::vector<Line> a, const std::vector<Line>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ChatFloodGuardTest, CountsAndAveragesOverThirtySeconds)
{
    struct Case
    {
        const char* what;
        std::vector<Line> lines;
    };
    // The average includes the new line: (100 + 100 + 560) / 3 = 253.3 passes and (100 + 100 +
    // 566) / 3 = 255.3 does not, so the fraction counts. Across the wrap, 0xFFFFFFF0 to 0x0A is 26
    // s and to 0x10 is 32 s.
    const Case cases[] = {
        {"twenty short lines pass, the twenty-first is refused",
         Join(Accepted(20, 1000, 5), {{1010, 5, true}})},
        {"the first line aged out 31 s later lets one more through",
         Join(Join(Accepted(1, 1000, 5), Accepted(19, 1005, 5)),
              {{1030, 5, true}, {1031, 5, false}, {1031, 5, true}})},
        {"a record exactly 30 s old still counts",
         Join(Accepted(20, 1000, 5), {{1030, 5, true}, {1031, 5, false}})},
        {"255 characters alone pass", {{1000, 255, false}}},
        {"256 characters are refused on an empty record", {{1000, 256, true}}},
        {"after two of 100, 560 pass (average 253.3)",
         Join(Accepted(2, 1000, 100), {{1001, 560, false}})},
        {"after two of 100, 566 are refused (average 255.3)",
         Join(Accepted(2, 1000, 100), {{1001, 566, true}, {1001, 100, false}})},
        {"a refused line leaves no record",
         Join(Accepted(20, 1000, 5), {{1001, 5, true}, {1001, 5, true}, {1031, 5, false}})},
        {"an empty line counts as a line", Join(Accepted(20, 1000, 0), {{1000, 0, true}})},
        {"a record stamped after now (the clock set back) ages out",
         Join(Accepted(20, 5000, 5), {{1000, 5, false}})},
        {"the window holds across the 32-bit wrap",
         Join(Accepted(20, 0xFFFFFFF0u, 5), {{0x0000000Au, 5, true}, {0x00000010u, 5, false}})},
    };
    for (const Case& c : cases)
    {
        ChatFloodGuard guard;
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            const Line& line = c.lines[i];
            EXPECT_EQ(guard.IsFlooding(line.time, line.length), line.refused)
                << c.what << ", line " << i;
        }
    }
}

TEST(ChatFloodGuardTest, ProcessGuardReadsTheCalendarClock)
{
    // Far from any time another test of this process may have used, so that its records
    // have aged out.
    Plat::VirtualClock clock;
    clock.SetCalendarSeconds(4000000000LL);
    Plat::Time::SetClock(&clock);
    // The refusal leaves no record, so twenty short lines still fit afterwards.
    EXPECT_TRUE(IsChatFlooding(std::u16string(256, u'a')));
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_FALSE(IsChatFlooding(u"gl hf")) << i;
    }
    EXPECT_TRUE(IsChatFlooding(u"gl hf"));
    // Advance counts in microseconds.
    clock.Advance(30 * 1000000LL);
    EXPECT_TRUE(IsChatFlooding(u"gl hf"));  // exactly 30 s: still counted
    clock.Advance(1000000LL);
    EXPECT_FALSE(IsChatFlooding(u"gl hf"));
    // The clock is a local, so it is taken out of use before it is destroyed.
    Plat::Time::SetClock(nullptr);
}
}  // namespace
