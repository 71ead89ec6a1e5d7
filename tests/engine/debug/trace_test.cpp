/*
 * Drives the trace functions through a fixture that replaces the clock with a settable number and
 * records the lines a handler receives. Each test sets the time, traces some text and compares the
 * recorded lines, so no result depends on real time. Clock and handlers are process-wide state
 * reached through dbTrace, so a test has to undo what it registers. The later tests cover handlers
 * that change the handler list or trace again while a line is being delivered, tracing from
 * several threads, and the copy written to a trace file.
 */
#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug/testsupport.h"

namespace
{
// Captures trace lines with a virtual clock.
class TraceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda reads the member at each call, so a test moves time just by assigning now.
        dbTrace::SetClock([this] { return now.load(); });
        captureId = dbTrace::AddHandler(
            [this](const char* line)
            {
                // One test traces from four threads, so the push is guarded whichever thread runs
                // the handler.
                std::lock_guard<std::mutex> lock(mutex);
                lines.push_back(line);
            });
    }
    // Both registered lambdas hold this. They must be gone before the fixture is destroyed, or a
    // later trace would call into a dead object.
    void TearDown() override
    {
        dbTrace::RemoveHandler(captureId);
        dbTrace::SetClock({});
    }

    // Atomic because the clock lambda may read it while several threads are tracing.
    std::atomic<int64_t> now{0};
    std::mutex mutex;
    std::vector<std::string> lines;
    int captureId = 0;
};

TEST_F(TraceTest, TimeStampsComeFromTheClock)
{
    // Hours neither wrap at 24 nor stop at two digits: 360000000 ms / 3600000 is 100 hours. 61001
    // ms splits into 1 minute, 1 second and 1 ms, and a negative time is shown as zero.
    const struct
    {
        int64_t ms;
        const char* expected;
    } cases[] = {
        {0, "(00:00:00.000) x"},       {1, "(00:00:00.001) x"},
        {61001, "(00:01:01.001) x"},   {3599999, "(00:59:59.999) x"},
        {3600000, "(01:00:00.000) x"}, {360000000, "(100:00:00.000) x"},
        {-5, "(00:00:00.000) x"},
    };
    for (const auto& c : cases)
    {
        lines.clear();
        now = c.ms;
        dbTracef("%s", "x");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.expected) << c.ms;
    }
}

TEST_F(TraceTest, TextBecomesOneLinePerPiece)
{
    now = 1000;
    // A "\r\n" pair counts as one break and a final newline adds no extra line, but an empty line
    // between two breaks is kept with its own stamp.
    const struct
    {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"GAME -- started", {"(00:00:01.000) GAME -- started"}},
        {"3 Keyframes of 9 are redundant\n", {"(00:00:01.000) 3 Keyframes of 9 are redundant"}},
        {"a\r\nb", {"(00:00:01.000) a", "(00:00:01.000) b"}},
        {"a\n\nb\n", {"(00:00:01.000) a", "(00:00:01.000) ", "(00:00:01.000) b"}},
        {"", {"(00:00:01.000) "}},
    };
    for (const auto& c : cases)
    {
        lines.clear();
        dbTracef("%s", c.text);
        EXPECT_EQ(lines, c.expected) << c.text;
    }
}

TEST_F(TraceTest, PrintfHasNoTimeStamp)
{
    now = 5000;
    dbPrintf("players %d\n", 2);
    EXPECT_EQ(lines, (std::vector<std::string>{"players 2"}));
}

TEST_F(TraceTest, HandlersMayRemoveThemselvesAndOthersWhileCalled)
{
    // The ids are captured by reference because AddHandler returns them only after the lambda
    // exists; they are read when the handler runs.
    std::vector<std::string> calls;
    int second = 0;
    int third = 0;
    int first = dbTrace::AddHandler(
        [&](const char*)
        {
            calls.push_back("first");
            dbTrace::RemoveHandler(first);
        });
    second = dbTrace::AddHandler(
        [&](const char*)
        {
            calls.push_back("second");
            dbTrace::RemoveHandler(third);  // not reached yet for this line
        });
    third = dbTrace::AddHandler([&](const char*) { calls.push_back("third"); });
    dbTracef("one");
    // Third was registered when the line was sent, yet it is skipped because second removed it
    // before its turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    dbTracef("two");
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    dbTrace::RemoveHandler(second);
    calls.clear();
    dbTracef("three");
    EXPECT_TRUE(calls.empty());
    // The fixture's own handler still received all three lines, so the removals did not disturb
    // the others.
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(TraceTest, HandlerAddedWhileCalledStartsWithTheNextLine)
{
    std::vector<std::string> late;
    int added = 0;
    const int adder = dbTrace::AddHandler(
        [&](const char*)
        {
            // Adds just once; otherwise the second line would register another handler whose id
            // nobody keeps for removal.
            if (added == 0)
            {
                added = dbTrace::AddHandler([&](const char* line) { late.push_back(line); });
            }
        });
    now = 0;
    dbTracef("first");
    EXPECT_TRUE(late.empty());
    dbTracef("second");
    EXPECT_EQ(late, (std::vector<std::string>{"(00:00:00.000) second"}));
    dbTrace::RemoveHandler(adder);
    dbTrace::RemoveHandler(added);
}

TEST_F(TraceTest, TraceFromInsideAHandlerIsDropped)
{
    int calls = 0;
    const int echo = dbTrace::AddHandler(
        [&](const char* line)
        {
            ++calls;
            dbTracef("echo of %s", line);
        });
    dbTracef("once");
    dbTrace::RemoveHandler(echo);
    // The inner dbTracef neither calls echo again, which would recurse without end, nor reaches
    // the capturing handler.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(TraceTest, LinesFromManyThreadsArriveWhole)
{
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kLinesEach; ++i)
                {
                    dbTracef("thread %d line %d", t, i);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    // Read without the mutex: all the writers have been joined by now.
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : lines)
    {
        int t = -1;
        int i = -1;
        // The clock stays at 0 here, so the stamp can be matched as literal text.
        ASSERT_EQ(std::sscanf(line.c_str(), "(00:00:00.000) thread %d line %d", &t, &i), 2) << line;
        EXPECT_EQ(i, next[t]++);  // each thread's lines keep their order
    }
}

TEST_F(TraceTest, TraceFileGetsEveryLine)
{
    dbtest::TempFolder folder;
    const std::string path = folder.File("trace.txt");
    ASSERT_TRUE(dbTrace::OpenTraceFile(path));
    now = 2500;
    dbTracef("APP -- code: %i", -1000);
    dbPrintf("plain");
    // Flushed per line: readable before the file is closed.
    EXPECT_EQ(dbtest::ReadLines(path),
              (std::vector<std::string>{"(00:00:02.500) APP -- code: -1000", "plain"}));
    dbTrace::CloseTraceFile();
    dbTracef("after close");
    EXPECT_EQ(dbtest::ReadLines(path).size(), 2u);

    // The parent folder does not exist, so opening fails; handlers must keep getting lines all the
    // same.
    EXPECT_FALSE(dbTrace::OpenTraceFile(folder.File("missing/trace.txt")));
    dbTracef("still traced");
    EXPECT_EQ(lines.back(), "(00:00:02.500) still traced");
}
}  // namespace
