#include "shared/network/core/callmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/networkclock.h"
#include "support/tracecapture.h"

namespace
{
class FixedClock : public Net::NetworkClock
{
public:
    explicit FixedClock(uint32_t milliseconds) : now(milliseconds) { Install(this); }
    ~FixedClock() override { Install(nullptr); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    uint32_t GetTimeMilliseconds() override { return now; }
    uint32_t now;
};

class TestCall : public Net::ServerCall
{
public:
    TestCall(std::string name, uint32_t start, bool inProgress)
        : ServerCall(std::move(name), start), inProgress(inProgress)
    {
    }
    bool IsInProgress() const override { return inProgress; }
    void Terminate() override
    {
        ++terminated;
        inProgress = false;
    }
    bool inProgress;
    int terminated = 0;
};

struct CallSetup
{
    const char* name;
    uint32_t start;
    bool inProgress;
};

TEST(CallManagerTest, TheLongestCallIsTheOldestInProgress)
{
    struct Case
    {
        const char* label;
        uint32_t now;
        std::vector<CallSetup> calls;
        std::string name;
        uint32_t milliseconds;
    };
    const Case cases[] = {
        {"empty list", 1000, {}, "", 0},
        {"none in progress", 1000, {{"A", 10, false}, {"B", 20, false}}, "", 0},
        {"oldest in progress wins",
         1000,
         {{"A", 900, true}, {"B", 100, false}, {"C", 300, true}, {"D", 500, true}},
         "C",
         700},
        {"an equal age keeps the earlier", 1000, {{"A", 400, true}, {"B", 400, true}}, "A", 600},
        {"the clock wraps", 0x100, {{"A", 0xFFFFFF00u, true}}, "A", 0x200},
        {"a call started now", 1000, {{"A", 1000, true}}, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        FixedClock clock(c.now);
        std::vector<std::unique_ptr<TestCall>> calls;
        Net::CallManager manager;
        for (const CallSetup& setup : c.calls)
        {
            calls.push_back(std::make_unique<TestCall>(setup.name, setup.start, setup.inProgress));
            manager.AddCall(calls.back().get());
        }
        std::string name = "stale";
        uint32_t milliseconds = 12345;
        manager.GetLongestCall(name, milliseconds);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(milliseconds, c.milliseconds);
    }
}

TEST(CallManagerTest, TerminateAllCountsEveryCallAndStopsThoseInProgress)
{
    FixedClock clock(0);
    TestCall running("A", 0, true);
    TestCall done("B", 0, false);
    TestCall other("C", 0, true);
    Net::CallManager manager;
    manager.AddCall(&running);
    manager.AddCall(&done);
    manager.AddCall(&done);  // listed once
    manager.AddCall(nullptr);
    manager.AddCall(&other);
    {
        testsupport::TraceCapture trace("CallManager - ");
        manager.TerminateAll();
        EXPECT_EQ(trace.Lines(),
                  std::vector<std::string>{"CallManager - terminating all server calls in progress "
                                           "(3 in progress)"});
    }
    EXPECT_EQ(running.terminated, 1);
    EXPECT_EQ(done.terminated, 0);
    EXPECT_EQ(other.terminated, 1);
    EXPECT_EQ(manager.GetCallCount(), 3u);

    manager.RemoveCall(&done);
    manager.RemoveCall(&done);
    EXPECT_EQ(manager.GetCallCount(), 2u);
    testsupport::TraceCapture trace("CallManager - ");
    Net::CallManager empty;
    empty.TerminateAll();
    EXPECT_EQ(trace.Count("(0 in progress)"), 1u);
}
}  // namespace
