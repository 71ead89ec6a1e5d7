#pragma once

// The one presentation hand-off of the simulation. Simulation code issues its animator records
// here (a visual's life, transform, visibility, variables, events, states and actions, by
// handle id), and the game session its calls for the main thread (notices, feedback for the
// HUD). Records go into the current frame queue. Between simulation steps the game session
// hands the current queue over (it joins the ready list and a free queue becomes current); at
// its frame boundary it executes the ready queues, oldest first, on the main thread, each
// record in issue order: animator records into the installed sink, calls by calling them.
// Executed queues are emptied and kept for later frames, so in steady state two queues cycle
// and issuing allocates nothing. Nothing is ever read back, so what the presentation does with
// a record cannot reach the simulation's state or checksums. docs/design/presentation.md lists
// every kind, who issues it and who drains it.
//
// Threads: issuing is safe from any thread (normally the simulation step's) and takes the
// issue lock, which guards the current queue. HandOver, Execute, Flush, Clear and DropCalls
// take the consumer lock, which guards the ready list and the free queues, so the main thread
// and the loader thread never drain at once; lock order: consumer, then issue. A dispatcher
// that nobody drains (a world stepped without a session) keeps at most kMaxPending records and
// counts the rest as dropped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "engine/util/perfblock.h"
#include "engine/util/statgraph.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatorrequest.h"
#include "game/gamemod/simulation/animator/pooledcommandlist.h"
#include "game/gamemod/simulation/animator/requestanimator.h"

// One frame of records: "AnimatorDispatchQueue<n>", n counting the queues made.
class AnimatorDispatchQueue
{
public:
    explicit AnimatorDispatchQueue(int32_t number);

    // A request as the frame's list holds it.
    struct Record final : PooledCommandList::Command
    {
        explicit Record(AnimatorRequest&& taken) : request(std::move(taken)) {}
        AnimatorRequest request;
    };

    const std::string& GetName() const { return m_records.GetName(); }
    PooledCommandList& GetRecords() { return m_records; }
    const PooledCommandList& GetRecords() const { return m_records; }

    // False when the list's pool had no room (the request is let go).
    bool Append(AnimatorRequest&& request);
    // The request of one of the frame's records.
    static const AnimatorRequest& RequestOf(const PooledCommandList::Command* record)
    {
        return static_cast<const Record*>(record)->request;
    }
    // Removes the calls (let go unrun), keeping the other records in their order.
    size_t RemoveCalls();

private:
    PooledCommandList m_records;
};

class AnimatorDispatch final : public RequestAnimator
{
public:
    static constexpr uint32_t kMaxPending = 1u << 16;
    // Set in the handle ids of visuals that belong to no entity (props, cinematic actors).
    static constexpr uint32_t kPresentationIDBit = 0x80000000u;

    AnimatorDispatch();
    AnimatorDispatch(const AnimatorDispatch&) = delete;
    AnimatorDispatch& operator=(const AnimatorDispatch&) = delete;
    ~AnimatorDispatch() override;

    // Issuing is the animator calls of RequestAnimator (any thread), and:
    // A call for the main thread that belongs to no actor, run in its place among the records
    // (an empty one is not queued). Dropped unrun by Clear and by DropCalls.
    void IssueCall(std::function<void()> call);
    // A new handle id for a visual of no entity (kPresentationIDBit | n, n from 1; any thread).
    uint32_t TakePresentationID();

    // Draining (the consumer: the main thread, or the loader thread while it loads)
    // Closes the current queue for execution and makes a free one current; called when no
    // step runs, so that a queue holds whole steps. A current queue with nothing in it stays.
    void HandOver();
    // Delivers every queue handed over, oldest first, and frees them; records issued while it
    // runs wait for the next hand-over. Traces when it ran more than one queue. Returns the
    // number of records delivered.
    uint32_t Execute(ActorAnimator& sink);
    // HandOver, then Execute, under one hold of the consumer lock.
    uint32_t Flush(ActorAnimator& sink);
    // Drops everything queued or handed over, calls unrun (the start and end of a match).
    void Clear();
    // Hands over, then drops the calls handed over, unrun, and keeps the animator records in
    // their order for the next Execute (the end of a match: the session's calls for it die with
    // it, what its actors were told still reaches them).
    void DropCalls();

    // Issued and not yet executed, handed over or not.
    uint32_t GetPendingCount() const { return m_pending.load(std::memory_order_relaxed); }
    uint64_t GetDroppedCount() const { return m_dropped.load(std::memory_order_relaxed); }
    // Queues made so far (2 after construction), and the name of the one records go into.
    int32_t GetQueueCount() const { return m_queueCount.load(std::memory_order_relaxed); }
    std::string GetCurrentQueueName();
    // Queues and records executed since construction or ResetCounts.
    uint64_t GetExecutedFrames() const { return m_executedFrames.load(std::memory_order_relaxed); }
    uint64_t GetExecutedRecords() const
    {
        return m_executedRecords.load(std::memory_order_relaxed);
    }
    void ResetCounts();
    // The channel of each hand-over's record count (for the statistics view and tests).
    StatGraph::Handle GetFrameSizeChannel() const { return m_frameSizeChannel; }

    static AnimatorDispatch& Instance();

private:
    void Take(AnimatorRequest&& request) override;
    // A free queue, or a new one when none is free. Under the consumer lock.
    AnimatorDispatchQueue* TakeFreeQueue();
    // Empties the queue (calls unrun) and puts it back with the free ones; its records leave
    // the pending count. Under the consumer lock.
    void FreeQueue(AnimatorDispatchQueue* queue);
    // HandOver and Execute without taking the consumer lock (the caller holds it).
    void HandOverHeld();
    uint32_t ExecuteHeld(ActorAnimator& sink);

    // Guards m_current (issuing, and the consumer when it swaps or empties it).
    Plat::RecursiveMutex m_issueMutex;
    AnimatorDispatchQueue* m_current = nullptr;

    // Guards everything below but the counters.
    Plat::RecursiveMutex m_consumerMutex;
    std::vector<std::unique_ptr<AnimatorDispatchQueue>> m_queues;  // every queue made
    std::vector<AnimatorDispatchQueue*> m_freeQueues;
    std::vector<AnimatorDispatchQueue*> m_readyQueues;  // handed over, oldest first
    PerfBlock m_executeTimer{""};
    StatGraph::Handle m_executesChannel;
    StatGraph::Handle m_frameSizeChannel;
    StatGraph::Handle m_flushTimerChannel;

    std::atomic<uint32_t> m_pending{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_executedFrames{0};
    std::atomic<uint64_t> m_executedRecords{0};
    std::atomic<uint32_t> m_presentationIDs{0};
    std::atomic<int32_t> m_queueCount{0};
};
