// The main-thread queue: its calls run in the order posted (also those posted while it runs),
// nothing is posted for a null call, the area destructions are taken, and destroying it drops
// what waits unrun. The terrain deformation queue: the order of one frame's requests against
// the terrain, its disabled state, the count without a terrain and the dropping at destruction.
// Finish flushes the dispatcher before it runs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/animatorrequest.h"
#include "game/simvis/mainthreadqueue.h"

namespace
{
// A terrain that notes every call it receives.
class RecordingTerrain : public TerrainDeformationQueue::Receiver
{
public:
    TerrainDeformationID CreateDeformation(
        const TerrainDeformationQueue::CreateRequest& request) override
    {
        calls.push_back("create " + request.name);
        // The first part counts up from 1 so that calls can be told apart; the constant 7 shows
        // that the second part is carried along too.
        return {next++, 7};
    }
    void SetDeformationOption(const TerrainDeformationID& id, int32_t option) override
    {
        calls.push_back("option " + std::to_string(id.first) + " " + std::to_string(option));
    }
    void AdvanceDeformations(float dt) override
    {
        // Noted in whole milliseconds, so 0.25 becomes "advance 250". The steps used with this
        // terrain are exact in binary, so the cut to int loses nothing.
        calls.push_back("advance " + std::to_string(static_cast<int>(dt * 1000.0f)));
    }
    void RemoveDeformation(const TerrainDeformationID& id) override
    {
        calls.push_back("remove " + std::to_string(id.first));
    }
    void SetGlobalOption(uint8_t option) override
    {
        calls.push_back("global " + std::to_string(option));
    }
    // Reads the field, so a test can take the value receiver away while the queue exists.
    bool HasValueReceiver() const override { return values; }
    void ReceiveValue(uint32_t first, uint32_t second, float value) override
    {
        calls.push_back("value " + std::to_string(first) + "," + std::to_string(second) + "," +
                        std::to_string(static_cast<int>(value)));
    }

    bool values = true;
    int32_t next = 1;
    std::vector<std::string> calls;
};

// Sets only what the tests look at and leaves the other fields at their defaults.
TerrainDeformationQueue::CreateRequest Crater(const char* name, bool setOption)
{
    TerrainDeformationQueue::CreateRequest request;
    request.name = name;
    request.setOption = setOption;
    return request;
}

// Has the plain function and argument form of Post. The argument must be a vector of strings that
// still exists when the queue runs.
void Append(void* argument)
{
    static_cast<std::vector<std::string>*>(argument)->push_back("plain");
}
}  // namespace

TEST(MainThreadQueueTest, RunsCallsInTheOrderPostedAndThoseTheyPost)
{
    MainThreadQueue queue;
    std::vector<std::string> ran;
    queue.Post([&ran] { ran.push_back("first"); });
    queue.Post(&Append, &ran);
    // Posts a further call from inside the run. It lands behind "fourth", which was already
    // waiting, and still runs within the same Run.
    queue.Post(
        [&ran, &queue]
        {
            ran.push_back("third");
            queue.Post([&ran] { ran.push_back("posted while running"); });
        });
    queue.Post([&ran] { ran.push_back("fourth"); });
    // Four, not five: the inner call is posted only once the third one runs.
    EXPECT_EQ(queue.GetPendingCallCount(), 4u);
    queue.Run(0.02f);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "plain", "third", "fourth",
                                             "posted while running"}));
    EXPECT_EQ(queue.GetPendingCallCount(), 0u);

    // A null function or an empty call posts nothing.
    queue.Post(nullptr, &ran);
    queue.Post(nullptr, nullptr);
    queue.Post(std::function<void()>());
    EXPECT_EQ(queue.GetPendingCallCount(), 0u);
    // Emptied so that anything found after the next run could only come from the refused posts.
    ran.clear();
    queue.Run(0.02f);
    EXPECT_TRUE(ran.empty());
}

TEST(MainThreadQueueTest, TakesCallsPostedFromAnotherThread)
{
    MainThreadQueue queue;
    int ran = 0;
    // Only the posting happens on the other thread. The calls themselves run here after the join,
    // so the plain int needs no lock.
    std::thread poster(
        [&queue, &ran]
        {
            for (int i = 0; i < 100; ++i)
            {
                queue.Post([&ran] { ++ran; });
            }
        });
    poster.join();
    queue.Run(0.0f);
    EXPECT_EQ(ran, 100);
}

TEST(MainThreadQueueTest, DestructionDropsWhatWaitsUnrun)
{
    RecordingTerrain terrain;
    // The flag and the terrain live outside the block, so they can still be checked once the queue
    // is gone.
    bool ran = false;
    {
        MainThreadQueue queue;
        queue.Post([&ran] { ran = true; });
        queue.PostAreaDestruction({1.0f, 0.0f, 2.0f}, 5.0f);
        queue.CreateTerrainDeformationQueue(nullptr, &terrain);
        queue.GetTerrainDeformationQueue()->RequestCreate(1, Crater("crater", false));
        queue.GetTerrainDeformationQueue()->RequestOption(3);
        // Makes sure that something really waits when the queue is destroyed.
        EXPECT_EQ(queue.GetPendingAreaDestructionCount(), 1u);
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(terrain.calls.empty());

    // Live deformations go without asking the terrain to remove them; replacing the queue
    // drops its pending requests the same way.
    MainThreadQueue queue;
    queue.CreateTerrainDeformationQueue(nullptr, &terrain);
    queue.GetTerrainDeformationQueue()->RequestCreate(1, Crater("kept", false));
    queue.Run(0.0f);
    // Still pending when the queue is replaced on the next line, so the terrain never hears of it.
    queue.GetTerrainDeformationQueue()->RequestRemove(1);
    queue.CreateTerrainDeformationQueue(nullptr, &terrain);
    queue.Run(0.0f);
    // One advance comes from each of the two queues. "remove 1" is absent, both for the live
    // deformation and for the pending request.
    EXPECT_EQ(terrain.calls, (std::vector<std::string>{"create kept", "advance 0", "advance 0"}));
    // The new queue does not take over "kept" from the old one.
    EXPECT_EQ(queue.GetTerrainDeformationQueue()->GetLiveCount(), 0u);
}

TEST(MainThreadQueueTest, TakesAreaDestructionsBeforeTheCalls)
{
    MainThreadQueue queue;
    // A start value that is neither 0 nor 2 tells a call that never ran from one that ran too
    // early.
    uint32_t seenBeforeCall = 99;
    // Posted first, yet it finds both area destructions done: the order between the two kinds does
    // not depend on the order of posting.
    queue.Post([&] { seenBeforeCall = queue.GetAreaDestructionsRun(); });
    queue.PostAreaDestruction({0.0f, 0.0f, 0.0f}, 3.0f);
    queue.PostAreaDestruction({4.0f, 0.0f, 0.0f}, 1.0f);
    queue.Run(0.1f);
    EXPECT_EQ(seenBeforeCall, 2u);
    EXPECT_EQ(queue.GetPendingAreaDestructionCount(), 0u);
}

TEST(TerrainDeformationQueueTest, CreatesFirstAdvancesThenRemovesAndPassesOptionsAndValues)
{
    RecordingTerrain terrain;
    TerrainDeformationQueue queue(nullptr, &terrain);
    // Issued in the reverse of the order they run in.
    queue.RequestValue(2, 3, 4.0f);
    queue.RequestOption(9);
    queue.RequestRemove(11);
    queue.RequestCreate(11, Crater("crater", true));
    queue.RequestCreate(12, Crater("scorch", false));
    EXPECT_EQ(queue.GetPendingCount(), 5u);
    // A request has no effect until Run, so the deformation cannot be found yet.
    EXPECT_EQ(queue.FindDeformation(11), nullptr);
    queue.Run(0.5f);
    // Deformation 11 gets terrain id 1 and, because its request sets the option, "option 1 16"
    // directly after its creation; 12 gets id 2 and no option. The removal of 11 was requested
    // before its creation but still finds it, as creations run first, and it reaches the terrain
    // as id 1.
    EXPECT_EQ(terrain.calls,
              (std::vector<std::string>{"create crater", "option 1 16", "create scorch",
                                        "advance 500", "remove 1", "global 9", "value 2,3,4"}));
    // The removed one's place went to the last live one.
    EXPECT_EQ(queue.FindDeformation(11), nullptr);
    // Looked up after the run, because a removal can move another deformation's entry.
    const TerrainDeformationQueue::Handle* scorch = queue.FindDeformation(12);
    ASSERT_NE(scorch, nullptr);
    EXPECT_TRUE(scorch->valid);
    EXPECT_EQ(scorch->terrainID, (TerrainDeformationID{2, 7}));
    EXPECT_EQ(queue.GetLiveCount(), 1u);

    // A remove of no live deformation only counts.
    terrain.calls.clear();
    queue.RequestRemove(11);
    queue.Run(0.0f);
    EXPECT_EQ(terrain.calls, (std::vector<std::string>{"advance 0"}));
    // The counts add up over both runs: two advances, one removal that found its deformation and
    // one that did not.
    const TerrainDeformationQueue::Counts counts = queue.GetCounts();
    EXPECT_EQ(counts.created, 2u);
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.unknownRemoves, 1u);
    EXPECT_EQ(counts.options, 1u);
    EXPECT_EQ(counts.values, 1u);
    EXPECT_EQ(counts.advances, 2u);
}

TEST(TerrainDeformationQueueTest, RefusesValuesWhileDisabledOrWithoutAReceiver)
{
    RecordingTerrain terrain;
    TerrainDeformationQueue queue(nullptr, &terrain);
    EXPECT_TRUE(queue.IsEnabled());
    // The value is refused when it is requested, so enabling the queue again before Run does not
    // bring it back.
    queue.SetEnabled(false);
    queue.RequestValue(1, 1, 1.0f);
    queue.RequestOption(2);  // the other requests still go
    queue.SetEnabled(true);
    // The second refusal has another cause: the queue is enabled, but the terrain has no receiver.
    terrain.values = false;
    queue.RequestValue(1, 1, 1.0f);
    // Only the option is waiting; neither value was queued.
    EXPECT_EQ(queue.GetPendingCount(), 1u);
    queue.Run(0.0f);
    EXPECT_EQ(terrain.calls, (std::vector<std::string>{"advance 0", "global 2"}));
    EXPECT_EQ(queue.GetCounts().refusedValues, 2u);

    // A terrain without a deformation side: everything is counted, values refused.
    TerrainDeformationQueue bare(nullptr, nullptr);
    bare.RequestCreate(5, Crater("crater", true));
    bare.RequestRemove(5);
    bare.RequestOption(1);
    bare.RequestValue(1, 2, 3.0f);
    bare.Run(0.1f);
    // The create, the remove and the option make up the 3 in withoutTerrain. The value is counted
    // as refused instead.
    const TerrainDeformationQueue::Counts counts = bare.GetCounts();
    EXPECT_EQ(counts.created, 1u);
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.options, 1u);
    EXPECT_EQ(counts.withoutTerrain, 3u);
    EXPECT_EQ(counts.refusedValues, 1u);
    EXPECT_EQ(bare.GetLiveCount(), 0u);
}

TEST(MainThreadQueueTest, FinishExecutesTheDispatcherThenRuns)
{
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    // The dispatcher is shared by the whole process; events left by other tests would otherwise
    // turn up in the sink.
    dispatch.Clear();
    AnimatorRecordingSink sink;
    MainThreadQueue queue;
    size_t seenByCall = 99;
    // Notes how many requests the sink holds when the call runs. A result of 1 means that the
    // event was executed before the queue's calls.
    queue.Post([&] { seenByCall = sink.GetRequests().size(); });
    dispatch.FireEvent(4, "death");  // not handed over yet
    queue.Finish(sink);
    EXPECT_EQ(sink.Describe(), (std::vector<std::string>{"4 event death"}));
    EXPECT_EQ(seenByCall, 1u);

    // RunAnimatorDispatch hands over and executes what was issued so far.
    dispatch.FireEvent(5, "spawn");
    queue.RunAnimatorDispatch(sink);
    // The sink keeps what it has received, so the 2 are "death" from Finish and "spawn" from here.
    EXPECT_EQ(sink.GetRequests().size(), 2u);
    EXPECT_EQ(dispatch.GetPendingCount(), 0u);
}

namespace
{
// The presentation's sink as far as the main-thread records go: each is handed on to the queue.
class ForwardingSink : public ActorAnimator
{
public:
    // Keeps only a reference, so the queue has to outlive the sink.
    explicit ForwardingSink(MainThreadQueue& queue) : m_queue(queue) {}
    void DestroyVisualsInSphere(const Math::Vector3f& centre, float radius) override
    {
        m_queue.DestroyVisualsInSphere(centre, radius);
    }
    void CreateTerrainDeformation(uint32_t id, std::string_view name, const Math::Vector3f& from,
                                  const Math::Vector3f& to, float value, dca::Key key,
                                  int32_t flags) override
    {
        m_queue.CreateTerrainDeformation(id, name, from, to, value, key, flags);
    }
    void RemoveTerrainDeformation(uint32_t id) override { m_queue.RemoveTerrainDeformation(id); }
    void SetTerrainDeformationOption(uint8_t option) override
    {
        m_queue.SetTerrainDeformationOption(option);
    }
    void SetTerrainDeformationValue(uint32_t first, uint32_t second, float value) override
    {
        m_queue.SetTerrainDeformationValue(first, second, value);
    }

private:
    MainThreadQueue& m_queue;
};
}  // namespace

TEST(MainThreadQueueTest, TheSimulationsRecordsFillTheQueueWhenExecuted)
{
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    const int32_t flags =
        AnimatorRequest::kDeformationFlag0 | AnimatorRequest::kDeformationSetOption;
    // Issues the same five records each time: one area destruction and four about deformations.
    // The three rounds differ only in who receives them.
    const auto issue = [&dispatch, flags]
    {
        dispatch.DestroyVisualsInSphere({1.0f, 0.0f, 2.0f}, 5.0f);
        dispatch.CreateTerrainDeformation(4, "crater", {1.0f, 0.0f, 2.0f}, {3.0f, 0.0f, 4.0f}, 1.0f,
                                          dca::Key::INVALID, flags);
        dispatch.RemoveTerrainDeformation(4);
        dispatch.SetTerrainDeformationOption(3);
        dispatch.SetTerrainDeformationValue(2, 3, 4.0f);
    };
    AnimatorRecordingSink recording;
    issue();
    dispatch.Flush(recording);
    // The first round goes to a recording sink, which shows the records as issued before a queue
    // handles them. The two flags together print as 9.
    EXPECT_EQ(
        recording.Describe(),
        (std::vector<std::string>{
            "0 kill visuals 1,0,2 radius 5",
            "0 deformation #4 create crater 1,0,2 to 3,0,4 value 1 key <none> flags 9",
            "0 deformation #4 remove", "0 deformation option 3", "0 deformation value 2,3 4"}));

    // Before a scenario is loaded the deformation records are dropped.
    MainThreadQueue queue;
    ForwardingSink sink(queue);
    issue();
    dispatch.Flush(sink);
    // The create, the remove, the option and the value are dropped and counted. The area
    // destruction needs no terrain queue and stays pending.
    EXPECT_EQ(queue.GetDroppedDeformationRecords(), 4u);
    EXPECT_EQ(queue.GetPendingAreaDestructionCount(), 1u);

    RecordingTerrain terrain;
    // From here on the deformation records have somewhere to go; the four dropped before are not
    // delivered later.
    queue.CreateTerrainDeformationQueue(nullptr, &terrain);
    issue();
    dispatch.Flush(sink);
    // The flush only fills the queues. The terrain is called here.
    queue.Run(0.25f);
    // Record 4 appears as terrain id 1, the id handed out at its creation. Nothing from the
    // dropped round shows up.
    EXPECT_EQ(terrain.calls,
              (std::vector<std::string>{"create crater", "option 1 16", "advance 250", "remove 1",
                                        "global 3", "value 2,3,4"}));
    // One was still waiting from the round before the terrain queue existed, the other came with
    // the last round.
    EXPECT_EQ(queue.GetAreaDestructionsRun(), 2u);
}
