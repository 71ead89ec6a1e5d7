#include "game/gamemod/simulation/animator/animatordispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
struct DispatchTest : ::testing::Test
{
    DispatchTest() { dispatch.Clear(); }
    ~DispatchTest() override { dispatch.Clear(); }
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    AnimatorRecordingSink sink;
};

TEST_F(DispatchTest, RequestsWaitForTheDrainAndArriveInIssueOrder)
{
    dispatch.SetVariable(7, "Health", 0.25f, false);
    dispatch.SetTextVariable(7, "damage_state", "heavy");
    dispatch.FireEvent(8, "Death");
    dispatch.SetState(8, dca::GetKey("rifle"), dca::GetKey("fire"), 0.5f);
    EXPECT_EQ(sink.GetReceivedCount(), 0u);
    EXPECT_EQ(dispatch.GetPendingCount(), 4u);
    EXPECT_EQ(dispatch.Execute(sink), 0u);  // nothing handed over yet
    dispatch.HandOver();
    dispatch.FireEvent(9, "later");  // after the hand-over: waits for the next one
    EXPECT_EQ(dispatch.Execute(sink), 4u);
    EXPECT_EQ(sink.Describe(),
              (std::vector<std::string>{"7 variable Health=0.25", "7 text damage_state=heavy",
                                        "8 event Death", "8 state rifle:fire@0.5"}));
    EXPECT_EQ(dispatch.GetPendingCount(), 1u);
    EXPECT_EQ(dispatch.Flush(sink), 1u);
    EXPECT_EQ(sink.Describe().back(), "9 event later");

    // A request issued while the queue drains waits for the next boundary; Clear drops it.
    class Reissuing : public AnimatorRecordingSink
    {
    public:
        void FireEvent(uint32_t entityID, std::string_view name) override
        {
            AnimatorRecordingSink::FireEvent(entityID, name);
            AnimatorDispatch::Instance().FireEvent(entityID, "again");
        }
    } reissuing;
    dispatch.FireEvent(1, "first");
    EXPECT_EQ(dispatch.Flush(reissuing), 1u);
    EXPECT_EQ(dispatch.GetPendingCount(), 1u);
    dispatch.Clear();
    EXPECT_EQ(dispatch.Flush(reissuing), 0u);
    EXPECT_EQ(reissuing.Describe(), std::vector<std::string>{"1 event first"});
}

// A sink and calls that write one log, so the order between them shows.
struct OrderLog
{
    class Sink : public ActorAnimator
    {
    public:
        explicit Sink(std::vector<std::string>& log) : m_log(log) {}
        void FireEvent(uint32_t entityID, std::string_view name) override
        {
            m_log.push_back(std::to_string(entityID) + " " + std::string(name));
        }

    private:
        std::vector<std::string>& m_log;
    };
    std::function<void()> Call(const char* text)
    {
        return [this, text] { log.emplace_back(text); };
    }
    std::vector<std::string> log;
    Sink sink{log};
};

TEST_F(DispatchTest, CallsAndRequestsFromTwoSourcesRunInIssueOrderAtTheBoundaryOnly)
{
    OrderLog order;
    // A step's requests and a call issued from another thread between them.
    dispatch.FireEvent(1, "a");
    std::thread other([&] { AnimatorDispatch::Instance().IssueCall(order.Call("call b")); });
    other.join();
    dispatch.FireEvent(2, "c");
    dispatch.IssueCall({});  // an empty call is not queued
    EXPECT_EQ(dispatch.GetPendingCount(), 3u);
    EXPECT_EQ(dispatch.Execute(order.sink), 0u);
    EXPECT_TRUE(order.log.empty()) << "nothing runs before the hand-over";
    dispatch.HandOver();
    // A call issued while the queue executes waits for the next boundary.
    dispatch.IssueCall(
        [&]
        {
            order.log.emplace_back("call d");
            AnimatorDispatch::Instance().IssueCall(order.Call("call e"));
        });
    EXPECT_EQ(dispatch.Execute(order.sink), 3u);
    EXPECT_EQ(order.log, (std::vector<std::string>{"1 a", "call b", "2 c"}));
    EXPECT_EQ(dispatch.Flush(order.sink), 1u);
    EXPECT_EQ(dispatch.Flush(order.sink), 1u);
    EXPECT_EQ(order.log, (std::vector<std::string>{"1 a", "call b", "2 c", "call d", "call e"}));
    EXPECT_EQ(dispatch.GetPendingCount(), 0u);
}

TEST_F(DispatchTest, DroppingRunsNoCallAndDropCallsKeepsTheRequestsInOrder)
{
    struct Case
    {
        const char* what;
        bool callsOnly;  // DropCalls, else Clear
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        {"Clear", false, {}},
        {"DropCalls", true, {"1 a", "2 c", "3 e"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderLog order;
        dispatch.FireEvent(1, "a");
        dispatch.IssueCall(order.Call("call b"));
        dispatch.FireEvent(2, "c");
        dispatch.HandOver();  // some handed over, some still queued
        dispatch.IssueCall(order.Call("call d"));
        dispatch.FireEvent(3, "e");
        if (c.callsOnly)
        {
            dispatch.DropCalls();
        }
        else
        {
            dispatch.Clear();
        }
        EXPECT_EQ(dispatch.GetPendingCount(), c.delivered.size());
        dispatch.Flush(order.sink);
        EXPECT_EQ(order.log, c.delivered);
    }
}

TEST_F(DispatchTest, AQueueNobodyDrainsIsBounded)
{
    for (uint32_t i = 0; i < AnimatorDispatch::kMaxPending + 3; ++i)
    {
        dispatch.FireEvent(i, "Fire");
    }
    EXPECT_EQ(dispatch.GetPendingCount(), AnimatorDispatch::kMaxPending);
    const uint64_t dropped = dispatch.GetDroppedCount();
    EXPECT_GE(dropped, 3u);
    AnimatorRecordingSink small(2);
    EXPECT_EQ(dispatch.Flush(small), AnimatorDispatch::kMaxPending);
    // The oldest were kept in the queue; the sink keeps the newest it received.
    EXPECT_EQ(small.GetReceivedCount(), AnimatorDispatch::kMaxPending);
    EXPECT_EQ(small.Describe(), (std::vector<std::string>{"65534 event Fire", "65535 event Fire"}));
    dispatch.FireEvent(1, "Fire");
    EXPECT_EQ(dispatch.GetPendingCount(), 1u);
    EXPECT_EQ(dispatch.GetDroppedCount(), dropped);
}

TEST_F(DispatchTest, IssuersOnOtherThreadsLoseNothingAndKeepTheirOrder)
{
    constexpr uint32_t kPerThread = 2000;  // both within the sink's capacity
    std::vector<std::thread> issuers;
    for (uint32_t thread = 0; thread < 2; ++thread)
    {
        issuers.emplace_back(
            [thread]
            {
                for (uint32_t i = 0; i < kPerThread; ++i)
                {
                    AnimatorDispatch::Instance().SetVariable(thread, "n", static_cast<float>(i),
                                                             false);
                }
            });
    }
    uint32_t delivered = 0;
    while (delivered < 2 * kPerThread)
    {
        delivered += dispatch.Flush(sink);
    }
    for (std::thread& issuer : issuers)
    {
        issuer.join();
    }
    ASSERT_EQ(sink.GetRequests().size(), 2 * kPerThread);
    float next[2] = {0.0f, 0.0f};
    for (const AnimatorRequest& request : sink.GetRequests())
    {
        ASSERT_LT(request.entityID, 2u);
        EXPECT_EQ(request.value, next[request.entityID]);
        next[request.entityID] = request.value + 1.0f;
    }
}

// Trucks braking at their goals: the checksum of every tick, with the queue drained at every
// tick into a sink or never drained.
std::vector<uint32_t> RunTrucks(AnimatorRecordingSink* sink)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* truck = sim.blueprints.Make("truck", {"moving_ext"});
    sim.blueprints.SetValue(truck, "moving_ext", "speed_max", 10.0f);
    sim.blueprints.SetValue(truck, "moving_ext", "deceleration", 20.0f);
    for (int i = 0; i < 3; ++i)
    {
        Entity* entity = sim.Spawn(truck, simtest::kPlayerA, 0.0f, static_cast<float>(i));
        Target target;
        target.SetPosition({4.0f + static_cast<float>(i), 0.0f, static_cast<float>(i)});
        entity->GetController()->GetDynamics()->RequestMove(target);
    }
    std::vector<uint32_t> checksums;
    for (int i = 0; i < 20; ++i)
    {
        sim.world.Simulate();
        if (sink != nullptr)
        {
            AnimatorDispatch::Instance().Flush(*sink);
        }
        CRCBlock block;
        sim.world.GetSyncToken(block);
        checksums.push_back(block.GetCRCValue());
    }
    AnimatorDispatch::Instance().Clear();
    return checksums;
}

TEST_F(DispatchTest, DrainingChangesNoChecksum)
{
    const std::vector<uint32_t> undrained = RunTrucks(nullptr);
    const std::vector<uint32_t> drained = RunTrucks(&sink);
    EXPECT_EQ(undrained, drained);
    // Each truck's braking on and off, and its formation role once.
    EXPECT_EQ(sink.GetReceivedCount(), 9u);
}
}  // namespace
