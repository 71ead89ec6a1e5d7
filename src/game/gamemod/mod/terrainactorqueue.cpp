/*
 * Passes commands from the posting threads to one executing thread and applies fog of war to the
 * actions they start. Posts land on a shared list; TakeNext moves them in batches to a private
 * one, from which ExecutePending runs and frees them. Update does this first, then walks the
 * tracked records those commands left. Each command keeps the animator that was set when it was
 * posted, so that interface must stay alive until the queue has run them.
 */
#include "game/gamemod/mod/terrainactorqueue.h"

#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/terrainanimatorinterface.h"
#include "game/gamemod/mod/terrainfowvisibilitypred.h"

TerrainActorQueue::~TerrainActorQueue()
{
    while (TerrainActorFunc* func = TakeNext())
    {
        TerrainActorFunc::Destroy(func);
    }
}

void TerrainActorQueue::SetAnimator(TerrainAnimatorInterface* animator)
{
    // Release here pairs with the acquire in GetAnimator: a thread that reads the new pointer also
    // sees the writes made before it was stored.
    m_animator.store(animator, std::memory_order_release);
}

TerrainAnimatorInterface* TerrainActorQueue::GetAnimator() const
{
    return m_animator.load(std::memory_order_acquire);
}

void TerrainActorQueue::Post(TerrainActorFunc* func)
{
    // Make answers null when the pool is full; testing it here spares each Post function its own
    // check.
    if (func != nullptr)
    {
        m_posted.push(func);
    }
}

uint32_t TerrainActorQueue::PostStartAction(dca::Key action, const Math::Matrix43f& transform,
                                            uint8_t flag, bool fowTracked, const Player* owner,
                                            float delaySeconds)
{
    // fetch_add returns the value before the addition, so the first call gets 1 and leaves 2.
    // Relaxed order is enough, as the counter only has to give distinct numbers and guards no
    // other data.
    const uint32_t id = m_nextActionID.fetch_add(1, std::memory_order_relaxed);
    PostStartActionWithID(id, action, transform, flag, fowTracked, owner, delaySeconds);
    return id;
}

void TerrainActorQueue::PostStartActionWithID(uint32_t id, dca::Key action,
                                              const Math::Matrix43f& transform, uint8_t flag,
                                              bool fowTracked, const Player* owner,
                                              float delaySeconds)
{
    Post(TerrainActorFunc::Make<TerrainActorFunc_StartAction>(
        GetAnimator(), id, action, transform, flag, fowTracked, owner, delaySeconds));
}

void TerrainActorQueue::PostStopAction(uint32_t id)
{
    Post(TerrainActorFunc::Make<TerrainActorFunc_StopAction>(GetAnimator(), id));
}

void TerrainActorQueue::PostSetActionTransform(uint32_t id, const Math::Matrix43f& transform)
{
    Post(TerrainActorFunc::Make<TerrainActorFunc_SetActionTransform>(GetAnimator(), id, transform));
}

void TerrainActorQueue::PostSetActionVisible(uint32_t id)
{
    Post(TerrainActorFunc::Make<TerrainActorFunc_SetActionVisible>(GetAnimator(), id, true));
}

void TerrainActorQueue::PostSetActionParameter(dca::Key parameter, dca::Key value)
{
    Post(TerrainActorFunc::Make<TerrainActorFunc_SetActionParameter>(GetAnimator(), parameter,
                                                                     value));
}

TerrainActorFunc* TerrainActorQueue::TakeNext()
{
    // The local list must run empty before the posted one is flushed: it holds the older commands,
    // and a newer batch pushed on top of them would run first.
    Plat::InterlockedList::Item* item = m_local.pop();
    if (item == nullptr)
    {
        // The flushed chain is most recent first; pushed in that order onto the local list,
        // it pops oldest first.
        Plat::InterlockedList::Item* chain = m_posted.flush();
        while (chain != nullptr)
        {
            // The link is read before it is cleared, as the rest of the chain can be reached only
            // through it.
            Plat::InterlockedList::Item* next = chain->next;
            chain->next = nullptr;
            m_local.push(chain);
            chain = next;
        }
        item = m_local.pop();
    }
    // The downcast holds because Post, the one way in, takes only TerrainActorFunc. Null stays
    // null and ends the callers' loops.
    return static_cast<TerrainActorFunc*>(item);
}

uint32_t TerrainActorQueue::ExecutePending()
{
    uint32_t count = 0;
    // TakeNext flushes again once its batch is used up, so commands posted while this loop runs
    // are executed and counted too.
    while (TerrainActorFunc* func = TakeNext())
    {
        func->Execute(m_tracked);
        TerrainActorFunc::Destroy(func);
        ++count;
    }
    return count;
}

void TerrainActorQueue::Update(const Player* localPlayer)
{
    // Running the commands first means that an action started since the last update gets its fog
    // state in this one, and a stopped one is already gone.
    ExecutePending();
    TerrainAnimatorInterface* animator = GetAnimator();
    // The cast gives null for a null player or one that is not a ModPlayer; the records then keep
    // their last fog state.
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(localPlayer);
    const PlayerFOW* fow = modPlayer != nullptr ? &modPlayer->GetFOW() : nullptr;
    for (size_t i = 0; i < m_tracked.size();)
    {
        TerrainTrackedAction& record = m_tracked[i];
        // The last record moves into slot i, so i is not advanced and the moved one is examined
        // next: with three records and the first finished, record 2 lands in slot 0 and two
        // remain. Without an animator this empties the list.
        if (animator == nullptr || !animator->IsActionRunning(record.id))
        {
            record = m_tracked.back();
            m_tracked.pop_back();
            continue;
        }
        if (fow != nullptr)
        {
            // Ownership is tested first, so the local player's own actions skip the position
            // lookup. A null owner never matches, since fow is set only for a non-null
            // localPlayer.
            const bool seen = record.owner == localPlayer ||
                              fow->IsPositionVisible(Math::Vector3f{record.x, record.y, record.z});
            record.fowHidden = seen ? 0 : 1;
            animator->SetActionFOWHidden(record.id, !seen);
        }
        if (record.visible != 1)
        {
            record.visible = 1;
            animator->SetActionVisible(record.id, true);
        }
        ++i;
    }
    // Decals are handled once per update, outside the loop, so they are revealed even when no
    // action is tracked.
    if (fow != nullptr && m_terrain != nullptr)
    {
        const TerrainFOWVisibilityPred visibility(*fow);
        m_terrain->RevealVisibleDecals(visibility);
    }
}
