/*
 * Checks the path of animator requests from the simulation to a sink. Requests and calls are
 * appended to a current queue, HandOver closes that queue, and Execute runs the closed queues in
 * issue order; Flush does both steps in one call. Tests on the fixture share the process-wide
 * dispatcher and clear it around themselves, while tests that check queue names and executed
 * counts make a dispatcher of their own. Others cover the bound on pending records, issuing from
 * other threads, the text and fields of records, and that draining leaves the simulation's
 * checksums unchanged.
 */
#include "game/gamemod/simulation/animator/animatordispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/tessar/scheduler.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/statgraph.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/pooledcommandlist.h"
#include "game/gamemod/simulation/simworld.h"
#include "support/tracecapture.h"

namespace
{
// Records left in the singleton would show up in the next test's counts, so it is cleared on the
// way in as well as on the way out. Lambdas on other threads reach the same object through
// Instance().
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
    // The four records sit in the current queue, and Execute looks only at queues already handed
    // over, so it returns 0 and leaves the pending count alone.
    EXPECT_EQ(dispatch.Execute(sink), 0u);  // nothing handed over yet
    dispatch.HandOver();
    dispatch.FireEvent(9, "later");  // after the hand-over: waits for the next one
    EXPECT_EQ(dispatch.Execute(sink), 4u);
    EXPECT_EQ(sink.Describe(),
              (std::vector<std::string>{"7 variable Health=0.25", "7 text damage_state=heavy",
                                        "8 event Death", "8 state rifle:fire@0.5"}));
    // Pending is 1 because "later" went into the queue that became current at the hand-over. Flush
    // needs no HandOver before it: it closes the current queue itself and then runs it.
    EXPECT_EQ(dispatch.GetPendingCount(), 1u);
    EXPECT_EQ(dispatch.Flush(sink), 1u);
    EXPECT_EQ(sink.Describe().back(), "9 event later");

    // A request issued while the queue drains waits for the next boundary; Clear drops it.
    class Reissuing : public AnimatorRecordingSink
    {
    public:
        // The base class records the event, then a new request is issued in the middle of the
        // drain. The queue being drained is already closed, so the request lands in the current
        // one: Flush returns 1, not 2, and a sink that reissues on every event cannot keep a
        // single drain going forever.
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
    // Holds a reference to the log rather than a copy, so events delivered here and lines added by
    // the queued calls end up in one vector in the order they ran.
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
    // The returned call keeps this object's address and the bare text pointer. The OrderLog must
    // therefore outlive any queued call, and the text must be a literal or something that lives as
    // long.
    std::function<void()> Call(const char* text)
    {
        return [this, text] { log.emplace_back(text); };
    }
    // Declared before the sink, which binds to it: members are built in this order and destroyed
    // in reverse, so the log exists for the sink's whole life.
    std::vector<std::string> log;
    Sink sink{log};
};

TEST_F(DispatchTest, CallsAndRequestsFromTwoSourcesRunInIssueOrderAtTheBoundaryOnly)
{
    OrderLog order;
    // A step's requests and a call issued from another thread between them.
    dispatch.FireEvent(1, "a");
    // The thread is joined before "c" is issued, which fixes the expected order as a, b, c.
    // Without the join the call could land on either side of "c".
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
    // Returns 3 for two requests and one call: calls count as records too. "call d" was issued
    // after the hand-over and stays behind.
    EXPECT_EQ(dispatch.Execute(order.sink), 3u);
    EXPECT_EQ(order.log, (std::vector<std::string>{"1 a", "call b", "2 c"}));
    // The first Flush runs "call d", which queues "call e" while the queue executes; it takes the
    // second Flush to run that one.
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
        // What the sink must receive, and by its size also the pending count expected right after
        // the drop: 0 for Clear, 3 for DropCalls.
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
        // Splits the records over two queues: a, call b and c are handed over, while call d and e
        // stay in the current queue. Both ways of dropping have to reach both queues, or one of
        // the calls would still show in the log.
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
        // The pending count covers handed-over and current records together. After DropCalls it is
        // 3: a and c from the first queue, e from the second.
        EXPECT_EQ(dispatch.GetPendingCount(), c.delivered.size());
        dispatch.Flush(order.sink);
        EXPECT_EQ(order.log, c.delivered);
    }
}

TEST_F(DispatchTest, AQueueNobodyDrainsIsBounded)
{
    // Issues three more than fit. With a bound of 65536, ids 0 to 65535 are queued and 65536 to
    // 65538 are refused, so a full queue turns away the newcomers rather than pushing out its
    // oldest records.
    for (uint32_t i = 0; i < AnimatorDispatch::kMaxPending + 3; ++i)
    {
        dispatch.FireEvent(i, "Fire");
    }
    EXPECT_EQ(dispatch.GetPendingCount(), AnimatorDispatch::kMaxPending);
    // The dispatcher lives longer than this test, so its total is checked as at least 3, and the
    // exact value is kept for the comparison at the end.
    const uint64_t dropped = dispatch.GetDroppedCount();
    EXPECT_GE(dropped, 3u);
    // Room for two requests only. The received count still goes up for each delivery, while the
    // stored list slides along to the last two ids, 65534 and 65535.
    AnimatorRecordingSink small(2);
    EXPECT_EQ(dispatch.Flush(small), AnimatorDispatch::kMaxPending);
    // The oldest were kept in the queue; the sink keeps the newest it received.
    EXPECT_EQ(small.GetReceivedCount(), AnimatorDispatch::kMaxPending);
    EXPECT_EQ(small.Describe(), (std::vector<std::string>{"65534 event Fire", "65535 event Fire"}));
    // Once drained, the queue accepts records again: this one is pending and the dropped total has
    // not moved.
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
    // Drains while both issuers are still appending, so one Flush may take any number of records,
    // including none. The loop ends when 2 * 2000 = 4000 have been delivered, which relies on each
    // record arriving.
    while (delivered < 2 * kPerThread)
    {
        delivered += dispatch.Flush(sink);
    }
    for (std::thread& issuer : issuers)
    {
        issuer.join();
    }
    ASSERT_EQ(sink.GetRequests().size(), 2 * kPerThread);
    // The value expected next from each thread. The two threads may interleave in any way, but
    // within one entityID the values must run 0, 1, 2 and so on; whole numbers this small are
    // exact in a float, so they can be compared with ==.
    float next[2] = {0.0f, 0.0f};
    for (const AnimatorRequest& request : sink.GetRequests())
    {
        // Stops the test before an unexpected id could index past the two-element array.
        ASSERT_LT(request.entityID, 2u);
        EXPECT_EQ(request.value, next[request.entityID]);
        next[request.entityID] = request.value + 1.0f;
    }
}

// The newest sample of a statistics channel.
float NewestSample(StatGraph::Handle handle)
{
    // The newest sample sits one slot behind writeIndex in a ring. The sample count is added
    // before subtracting 1 so that a writeIndex of 0 wraps to the last slot instead of going below
    // zero.
    StatGraph::Channel channel;
    EXPECT_TRUE(StatGraph::GetChannel(handle, channel));
    return channel
        .samples[(channel.writeIndex + StatGraph::kSampleCount - 1) % StatGraph::kSampleCount];
}

TEST(DispatchFrames, QueuesCycleAndSeveralHandedOverRunInOrderWithOneTrace)
{
    // A dispatcher of its own rather than the singleton, so that the queue names, the executed
    // counts and the frame size channel start fresh for the exact values below.
    AnimatorDispatch frames;
    AnimatorRecordingSink sink;
    EXPECT_EQ(frames.GetQueueCount(), 2);
    EXPECT_EQ(frames.GetCurrentQueueName(), "AnimatorDispatchQueue1");

    // Nothing handed over: nothing runs, nothing traces, the counts stay.
    testsupport::TraceCapture trace;
    EXPECT_EQ(frames.Execute(sink), 0u);
    frames.HandOver();  // an empty current queue stays current
    EXPECT_EQ(frames.Execute(sink), 0u);
    EXPECT_EQ(frames.GetExecutedFrames(), 0u);
    EXPECT_EQ(NewestSample(frames.GetFrameSizeChannel()), 0.0f);

    // Two hand-overs before one execute: both run, oldest first, and a third queue was made.
    frames.FireEvent(1, "a");
    frames.FireEvent(1, "b");
    // The first queue is closed with two records and the second becomes current. Each hand-over of
    // a non-empty queue adds its record count to the channel as a sample, hence 2 here and 1 for
    // the next.
    frames.HandOver();
    EXPECT_EQ(NewestSample(frames.GetFrameSizeChannel()), 2.0f);
    frames.FireEvent(2, "c");
    frames.HandOver();
    EXPECT_EQ(NewestSample(frames.GetFrameSizeChannel()), 1.0f);
    // Both starting queues are waiting to be executed at this point, so the second hand-over found
    // no free one and made a third to keep issuing possible.
    EXPECT_EQ(frames.GetQueueCount(), 3);
    EXPECT_EQ(frames.GetCurrentQueueName(), "AnimatorDispatchQueue3");
    EXPECT_EQ(frames.Execute(sink), 3u);
    EXPECT_EQ(sink.Describe(), (std::vector<std::string>{"1 event a", "1 event b", "2 event c"}));
    // Traced once for the Execute call that found two queues, not once per queue. The counts tell
    // them apart: 2 frames, but 2 + 1 = 3 records.
    EXPECT_EQ(trace.Count("More than one frame executed this frame."), 1u);
    EXPECT_EQ(frames.GetExecutedFrames(), 2u);
    EXPECT_EQ(frames.GetExecutedRecords(), 3u);

    // Executed queues are reused: a frame at a time makes no new queue and does not trace.
    for (int frame = 0; frame < 4; ++frame)
    {
        frames.FireEvent(3, "d");
        frames.HandOver();
        EXPECT_EQ(frames.Execute(sink), 1u);
    }
    EXPECT_EQ(frames.GetQueueCount(), 3);
    EXPECT_EQ(trace.Count("More than one frame executed this frame."), 1u);

    // A flush of an empty current queue runs nothing and leaves a current queue to issue to.
    EXPECT_EQ(frames.Flush(sink), 0u);
    frames.FireEvent(4, "e");
    EXPECT_EQ(frames.Flush(sink), 1u);
    EXPECT_EQ(sink.Describe().back(), "4 event e");

    // Dropping the calls hands the current queue over: its records reach the next Execute.
    bool ran = false;
    frames.FireEvent(5, "f");
    frames.IssueCall([&ran] { ran = true; });
    // No HandOver follows, yet Execute delivers "f": DropCalls has already closed the current
    // queue. The call was removed on the way, so only one record is executed and the flag stays
    // false.
    frames.DropCalls();
    EXPECT_EQ(frames.Execute(sink), 1u);
    EXPECT_EQ(sink.Describe().back(), "5 event f");
    EXPECT_FALSE(ran);
    frames.ResetCounts();
    EXPECT_EQ(frames.GetExecutedFrames(), 0u);
    EXPECT_EQ(frames.GetExecutedRecords(), 0u);
}

TEST(DispatchFrames, PresentationIDsCarryTheirBitAndDiffer)
{
    AnimatorDispatch frames;
    // The counter starts at 1, and the bit is combined with it by OR, so an id without that bit
    // cannot equal one of these.
    const uint32_t first = frames.TakePresentationID();
    const uint32_t second = frames.TakePresentationID();
    EXPECT_EQ(first, AnimatorDispatch::kPresentationIDBit | 1u);
    EXPECT_EQ(second, AnimatorDispatch::kPresentationIDBit | 2u);
}

TEST(DispatchFrames, AFrameListKeepsItsSlotsAndLetsCallsGo)
{
    AnimatorDispatchQueue frame(1);
    PooledCommandList& list = frame.GetRecords();
    EXPECT_EQ(list.GetName(), "AnimatorDispatchQueue1");
    EXPECT_GE(list.GetCapacity(), PooledCommandList::kReserved);
    // Works as a counter of live captures: each queued call holds one copy of the pointer, so
    // use_count shows whether the list has let go of its calls without having to run them.
    auto captured = std::make_shared<int>(0);
    for (uint32_t i = 0; i < 300; ++i)
    {
        // Every third record is a call: i = 0, 3, ..., 297 gives 100 calls, leaving 200 events.
        AnimatorRequest record = i % 3 == 0 ? AnimatorRequest::Call([captured] { ++*captured; })
                                            : AnimatorRequest::Event(i, "longer than a short name");
        ASSERT_TRUE(frame.Append(std::move(record)));
    }
    // 100 queued copies plus the local pointer. Moving the record into the queue must not leave an
    // extra copy behind.
    EXPECT_EQ(captured.use_count(), 101);
    const size_t slots = list.GetCapacity();
    EXPECT_GE(slots, 300u);

    // Removing the calls keeps the rest in order and lets the calls' captures go.
    EXPECT_EQ(frame.RemoveCalls(), 100u);
    EXPECT_EQ(captured.use_count(), 1);
    // Checked before the list's ends are read. The first event left is i = 1, since 0 was a call,
    // and the last is 299, since 299 % 3 is 2.
    ASSERT_EQ(list.GetCount(), 200u);
    EXPECT_EQ(AnimatorDispatchQueue::RequestOf(*list.begin()).Describe(),
              "1 event longer than a short name");
    EXPECT_EQ(AnimatorDispatchQueue::RequestOf(*(list.end() - 1)).Describe(),
              "299 event longer than a short name");

    ASSERT_TRUE(frame.Append(AnimatorRequest::Call([captured] { ++*captured; })));
    // Clearing the list destroys the stored call and its capture, bringing use_count back to 1,
    // but keeps the slots so that the next frame can fill them without growing the list.
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetCapacity(), slots);
    EXPECT_EQ(captured.use_count(), 1);
    EXPECT_EQ(*captured, 0) << "nothing ran";
    EXPECT_EQ(list.GetFailedCount(), 0u);
}

// Each record kind goes through DeliverTo into a recording sink and comes out the same.
TEST(DispatchRecords, EveryKindRoundTripsThroughTheSink)
{
    Math::Matrix43f at;
    at.SetIdentityWithTranslation({1.0f, 0.0f, 2.0f});
    const dca::Key aim = dca::GetKey("aim");
    const dca::Key glow = dca::GetKey("glow");
    struct Case
    {
        // The text is checked twice, once on the record as built and once on what the sink stored,
        // so a field lost on the way through the sink shows up as a difference.
        AnimatorRequest record;
        const char* text;
    };
    // Ids print as unsigned decimals, so 0x80000002 reads 2147483650. Optional parts appear only
    // when set: the last case passes a parameter and a transform and gets "parameter 0.75 at
    // 1,0,2", while the one before it has neither.
    const Case cases[] = {
        {AnimatorRequest::VisualCreate(7, "art/troops/soldier", at, true, {0.5f, 1.0f, 0.5f}),
         "7 create art/troops/soldier persist 1 at 1,0,2 bounds 0.5,1,0.5"},
        {AnimatorRequest::VisualClone(7, 3), "7 clone of 3"},
        {AnimatorRequest::VisualDestroy(7), "7 destroy"},
        {AnimatorRequest::VisualOrphan(0x80000002u), "2147483650 orphan"},
        {AnimatorRequest::EntityAnimatorInfo(7, 12), "7 animator 12"},
        {AnimatorRequest::EntityID(0x80000001u, 12), "2147483649 entity 12"},
        {AnimatorRequest::PreFirstSimulate(7, 0.125f), "7 pre-first step 0.125"},
        {AnimatorRequest::Visibility(7, false, 0x3u), "7 visibility hidden 0 seen 0x3"},
        {AnimatorRequest::Visibility(7, true, 0u), "7 visibility hidden 1 seen 0x0"},
        {AnimatorRequest::MaterialID(7, dca::GetKey("stone")), "7 material stone"},
        {AnimatorRequest::MaterialID(7, dca::Key::INVALID), "7 material <none>"},
        {AnimatorRequest::Transform(7, at, true, 1.0f), "7 transform 1,0,2 interpolate 1/1"},
        {AnimatorRequest::Persist(7, false), "7 persist 0"},
        {AnimatorRequest::TargetTransform(7, aim, at), "7 target aim at 1,0,2"},
        {AnimatorRequest::TargetVisual(7, aim, 9), "7 target aim visual 9"},
        // The changed kinds: their new fields show only when set.
        {AnimatorRequest::Variable(7, "Health", 0.5f), "7 variable Health=0.5"},
        {AnimatorRequest::Variable(7, "Health", 0.5f, true), "7 variable Health=0.5 interpolate"},
        {AnimatorRequest::State(7, dca::GetKey("rifle"), dca::GetKey("fire"), 0.25f),
         "7 state rifle:fire@0.25"},
        {AnimatorRequest::HandledAction(7, 2, glow, glow, 1000, 1, 0.0f),
         "7 start #2 glow owner 1000 persist 1@0"},
        {AnimatorRequest::HandledAction(7, 2, glow, glow, 1000, 0, 0.5f, 0.75f, &at),
         "7 start #2 glow owner 1000 persist 0@0.5 parameter 0.75 at 1,0,2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.record.Describe(), c.text);
        AnimatorRecordingSink sink;
        c.record.DeliverTo(sink);
        ASSERT_EQ(sink.GetRequests().size(), 1u);
        const AnimatorRequest& out = sink.GetRequests().front();
        EXPECT_EQ(out.kind, c.record.kind);
        EXPECT_EQ(out.Describe(), c.text);
        // Compared field by field because the text does not show each of them for each kind, so
        // equal text alone would not prove these were carried over.
        EXPECT_EQ(out.interpolate, c.record.interpolate);
        EXPECT_EQ(out.duration, c.record.duration);
        EXPECT_EQ(out.hasTransform, c.record.hasTransform);
        EXPECT_EQ(out.seenMask, c.record.seenMask);
        EXPECT_EQ(out.animatorID, c.record.animatorID);
        EXPECT_EQ(out.halfExtents, c.record.halfExtents);
    }
}

// A simulation job on a worker issues numbered records while the main thread hands over and
// executes frame after frame and a loader thread flushes: every record arrives once, in issue
// order (the drains exclude each other).
TEST(DispatchFrames, AJobIssuingWhileTheMainThreadDrainsLosesNothing)
{
    // The scheduler is a single global instance. This test creates it with one worker and destroys
    // it before the final checks, so none may exist on entry.
    ASSERT_EQ(Tessar::Scheduler::GetInstance(), nullptr);
    Tessar::Scheduler* scheduler = Tessar::Scheduler::Create(1);
    ASSERT_NE(scheduler, nullptr);
    // Below the pending bound of 65536, so even if no drain ran before the job ended, no record
    // would be refused.
    constexpr uint32_t kRecords = 20000;
    AnimatorDispatch frames;
    class Numbers : public ActorAnimator
    {
    public:
        // Keeps the id and counts a mismatch when the name or value does not belong to it. The
        // vector has no lock of its own although two threads drain into it; it depends on Flush
        // and Execute not running at the same time.
        void SetVariable(uint32_t id, std::string_view name, float value, bool) override
        {
            seen.push_back(id);
            names += name == "n" && value == static_cast<float>(id) ? 0 : 1;
        }
        std::vector<uint32_t> seen;
        uint32_t names = 0;
    } numbers;
    const Tessar::JobHandle job = scheduler->Schedule(
        [&frames]
        {
            for (uint32_t i = 0; i < kRecords; ++i)
            {
                frames.SetVariable(i, "n", static_cast<float>(i), false);
            }
        });
    std::atomic<bool> done{false};
    std::thread loader(
        [&]
        {
            while (!done.load())
            {
                frames.Flush(numbers);
            }
        });
    uint64_t frameCount = 0;
    while (!job.IsFinished())
    {
        frames.HandOver();
        frames.Execute(numbers);
        ++frameCount;
    }
    // The order matters: the job is finished, the loader is told to stop and joined, and only then
    // does one last Flush pick up records issued after the final drain. After the join, this
    // thread alone touches the vector.
    done = true;
    loader.join();
    frames.Flush(numbers);
    Tessar::Scheduler::Destroy();
    ASSERT_EQ(numbers.seen.size(), kRecords);
    for (uint32_t i = 0; i < kRecords; ++i)
    {
        ASSERT_EQ(numbers.seen[i], i);
    }
    EXPECT_EQ(numbers.names, 0u);
    EXPECT_EQ(frames.GetPendingCount(), 0u);
    // Counts the records of both draining threads together, whichever of them took each one.
    EXPECT_EQ(frames.GetExecutedRecords(), kRecords);
    EXPECT_GE(frameCount, 1u);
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
        // Each truck starts at x = 0 in its own row and drives straight along x, over 4, 5 and 6
        // units, so the three reach their goals at different moments.
        target.SetPosition({4.0f + static_cast<float>(i), 0.0f, static_cast<float>(i)});
        entity->GetController()->GetDynamics()->RequestMove(target);
    }
    std::vector<uint32_t> checksums;
    for (int i = 0; i < 20; ++i)
    {
        sim.world.Simulate();
        // Without a sink the records pile up in the dispatcher over all 20 ticks. The checksum is
        // taken after this step, so any effect of draining on the world would show in the same
        // tick.
        if (sink != nullptr)
        {
            AnimatorDispatch::Instance().Flush(*sink);
        }
        CRCBlock block;
        sim.world.GetSyncToken(block);
        checksums.push_back(block.GetCRCValue());
    }
    // Drops what an undrained run left behind, so that the next run's sink does not receive it.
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
