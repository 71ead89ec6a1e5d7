/*
 * Moves requests from the issuing threads to a sink through queues that are used again. Take
 * reserves a place in the pending count and appends to m_current under the issue lock;
 * HandOverHeld swaps that queue for a free one and lists it as ready; ExecuteHeld delivers the
 * ready queues and gives them to FreeQueue. A record counts as pending until its queue is freed or
 * Clear or DropCalls removes it, so code that empties a list must also subtract what it removed.
 * The methods ending in Held, TakeFreeQueue and FreeQueue expect the consumer lock to be held.
 */
#include "game/gamemod/simulation/animator/animatordispatch.h"

#include <mutex>
#include <string>
#include <utility>

#include "engine/debug/trace.h"

AnimatorDispatchQueue::AnimatorDispatchQueue(int32_t number)
    : m_records("AnimatorDispatchQueue" + std::to_string(number))
{
}

bool AnimatorDispatchQueue::Append(AnimatorRequest&& request)
{
    return m_records.Emplace<Record>(std::move(request)) != nullptr;
}

size_t AnimatorDispatchQueue::RemoveCalls()
{
    // Append stores each request as a Record, which is what makes this downcast valid.
    return m_records.RemoveIf(
        [](const PooledCommandList::Command& record)
        { return static_cast<const Record&>(record).request.kind == AnimatorRequest::AR_Call; });
}

AnimatorDispatch::AnimatorDispatch()
{
    m_executesChannel = StatGraph::ChannelCreate("animatordispatch_executes");
    m_frameSizeChannel = StatGraph::ChannelCreate("animatordispatch_framesize");
    m_flushTimerChannel = StatGraph::ChannelCreate("animatordispatch_flushtimer");
    std::lock_guard consumer(m_consumerMutex);
    m_current = TakeFreeQueue();
    // The free list is still empty here, so this makes a second queue; the first hand-over then
    // finds it free and has to make none.
    AnimatorDispatchQueue* second = TakeFreeQueue();
    m_freeQueues.push_back(second);
}

AnimatorDispatch::~AnimatorDispatch()
{
    Clear();
    StatGraph::ChannelDestroy(m_executesChannel);
    StatGraph::ChannelDestroy(m_frameSizeChannel);
    StatGraph::ChannelDestroy(m_flushTimerChannel);
}

void AnimatorDispatch::Take(AnimatorRequest&& request)
{
    // A reservation first, so that racing issuers never pass the bound together.
    if (m_pending.fetch_add(1, std::memory_order_relaxed) >= kMaxPending)
    {
        // The old count decides: 65535 lets the request in as the last one, 65536 turns it away. A
        // refused request gives its reservation back, so the count may pass the bound for a moment
        // but does not stay there.
        m_pending.fetch_sub(1, std::memory_order_relaxed);
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::lock_guard issue(m_issueMutex);
    if (!m_current->Append(std::move(request)))
    {
        m_pending.fetch_sub(1, std::memory_order_relaxed);
        m_dropped.fetch_add(1, std::memory_order_relaxed);
    }
}

void AnimatorDispatch::IssueCall(std::function<void()> call)
{
    if (call)
    {
        Take(AnimatorRequest::Call(std::move(call)));
    }
}

uint32_t AnimatorDispatch::TakePresentationID()
{
    // n runs from 1 and wraps within the low 31 bits, skipping 0.
    uint32_t n = 0;
    // The first call reads 0 and returns 0x80000001. When the counter reads 0x7fffffff, adding 1
    // and masking gives 0, so the loop goes round again and yields n = 1.
    do
    {
        n = (m_presentationIDs.fetch_add(1, std::memory_order_relaxed) + 1u) & ~kPresentationIDBit;
    } while (n == 0);
    return kPresentationIDBit | n;
}

AnimatorDispatchQueue* AnimatorDispatch::TakeFreeQueue()
{
    if (m_freeQueues.empty())
    {
        const int32_t number = m_queueCount.fetch_add(1, std::memory_order_relaxed) + 1;
        m_queues.push_back(std::make_unique<AnimatorDispatchQueue>(number));
        return m_queues.back().get();
    }
    AnimatorDispatchQueue* queue = m_freeQueues.back();
    m_freeQueues.pop_back();
    return queue;
}

void AnimatorDispatch::FreeQueue(AnimatorDispatchQueue* queue)
{
    PooledCommandList& records = queue->GetRecords();
    // Subtracted before Clear, after which the list has no count left to read.
    m_pending.fetch_sub(static_cast<uint32_t>(records.GetCount()), std::memory_order_relaxed);
    records.Clear();
    m_freeQueues.push_back(queue);
}

void AnimatorDispatch::HandOver()
{
    std::lock_guard consumer(m_consumerMutex);
    HandOverHeld();
}

void AnimatorDispatch::HandOverHeld()
{
    // A free queue is found (or made) before the issue lock is taken, so issuers wait only
    // for the swap.
    AnimatorDispatchQueue* next = TakeFreeQueue();
    AnimatorDispatchQueue* handed = nullptr;
    {
        std::lock_guard issue(m_issueMutex);
        // Tested under the issue lock, because issuers can append right up to the swap.
        if (!m_current->GetRecords().IsEmpty())
        {
            handed = m_current;
            m_current = next;
        }
    }
    // The issue lock is no longer needed to read this count: issuers append to m_current, which is
    // now another queue.
    const size_t frameSize = handed != nullptr ? handed->GetRecords().GetCount() : 0;
    StatGraph::ChannelSubmit(m_frameSizeChannel, static_cast<float>(frameSize));
    if (handed == nullptr)
    {
        m_freeQueues.push_back(next);
        return;
    }
    m_readyQueues.push_back(handed);
}

uint32_t AnimatorDispatch::Execute(ActorAnimator& sink)
{
    std::lock_guard consumer(m_consumerMutex);
    return ExecuteHeld(sink);
}

uint32_t AnimatorDispatch::ExecuteHeld(ActorAnimator& sink)
{
    m_executeTimer.Start();
    // Taken out first: a call that hands over or clears while it runs (on this thread) acts
    // on later queues only.
    std::vector<AnimatorDispatchQueue*> ready;
    ready.swap(m_readyQueues);
    uint32_t executed = 0;
    for (AnimatorDispatchQueue* queue : ready)
    {
        for (const PooledCommandList::Command* record : queue->GetRecords())
        {
            AnimatorDispatchQueue::RequestOf(record).DeliverTo(sink);
            ++executed;
        }
        // Freed before the next ready queue runs, so a later call that hands over can already use
        // it again.
        FreeQueue(queue);
    }
    if (ready.size() > 1)
    {
        dbTracef("SIM -- More than one frame executed this frame.");
    }
    m_executeTimer.Stop();
    m_executedFrames.fetch_add(ready.size(), std::memory_order_relaxed);
    ready.clear();
    // A call may have handed over a queue meanwhile; the swap is then left out, since it would
    // lose that queue.
    if (m_readyQueues.empty())
    {
        m_readyQueues.swap(ready);  // keeps the list's room for the next frames
    }
    m_executedRecords.fetch_add(executed, std::memory_order_relaxed);
    StatGraph::ChannelSubmit(m_executesChannel, static_cast<float>(executed));
    StatGraph::ChannelSubmit(m_flushTimerChannel,
                             static_cast<float>(m_executeTimer.GetSeconds() * 1000000.0));
    return executed;
}

uint32_t AnimatorDispatch::Flush(ActorAnimator& sink)
{
    // One hold over both steps keeps another thread from executing or clearing the queue between
    // them.
    std::lock_guard consumer(m_consumerMutex);
    HandOverHeld();
    return ExecuteHeld(sink);
}

void AnimatorDispatch::Clear()
{
    std::lock_guard consumer(m_consumerMutex);
    for (AnimatorDispatchQueue* queue : m_readyQueues)
    {
        FreeQueue(queue);
    }
    m_readyQueues.clear();
    // Taken second, as in HandOverHeld; the opposite order could deadlock with it. The current
    // queue is emptied in place and stays current.
    std::lock_guard issue(m_issueMutex);
    PooledCommandList& current = m_current->GetRecords();
    m_pending.fetch_sub(static_cast<uint32_t>(current.GetCount()), std::memory_order_relaxed);
    current.Clear();
}

void AnimatorDispatch::DropCalls()
{
    std::lock_guard consumer(m_consumerMutex);
    HandOverHeld();
    for (AnimatorDispatchQueue* queue : m_readyQueues)
    {
        // A queue that held nothing but calls stays on the ready list empty; the next Execute
        // delivers nothing from it, counts it as a frame and frees it.
        const size_t removed = queue->RemoveCalls();
        m_pending.fetch_sub(static_cast<uint32_t>(removed), std::memory_order_relaxed);
    }
}

std::string AnimatorDispatch::GetCurrentQueueName()
{
    std::lock_guard issue(m_issueMutex);
    return m_current->GetName();
}

void AnimatorDispatch::ResetCounts()
{
    m_executedFrames.store(0, std::memory_order_relaxed);
    m_executedRecords.store(0, std::memory_order_relaxed);
}

AnimatorDispatch& AnimatorDispatch::Instance()
{
    static AnimatorDispatch s_dispatch;
    return s_dispatch;
}
