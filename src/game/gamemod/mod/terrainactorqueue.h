#pragma once

// The hand-over of terrain actions (effects that belong to no entity: shells hitting the
// ground, effects the HUD places) from the simulation and the HUD to the terrain's animator.
// Any thread posts small commands onto a lock-free list; the in-game UI's thread executes
// them in posting order once per update and keeps fog of war over the actions started with
// tracking: such an action is hidden while the local player cannot see its position, unless
// the local player owns it. Nothing is read back: no simulation state depends on it.
//
// Action ids: PostStartAction hands out 1, 2, 3, ... from an atomic counter, unique when
// several threads post. Simulation code that keeps an id takes it from its own counter in the
// range from kSimulationIDBase (ModWorld::TakeTerrainActionID) and posts with it, so no
// simulation state depends on how posts from the UI interleave.

#include <atomic>
#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/platform/interlockedlist.h"
#include "engine/util/dcakey.h"
#include "game/dirt/terrainvis.h"
#include "game/gamemod/mod/terrainactorfunc.h"

class Player;
class TerrainAnimatorInterface;

class TerrainActorQueue
{
public:
    static constexpr uint32_t kSimulationIDBase = 0x80000000u;

    TerrainActorQueue() = default;
    // Frees what is still queued without executing it.
    ~TerrainActorQueue();
    TerrainActorQueue(const TerrainActorQueue&) = delete;
    TerrainActorQueue& operator=(const TerrainActorQueue&) = delete;

    // Set by the in-game UI when it starts, cleared when it stops (not owned).
    void SetAnimator(TerrainAnimatorInterface* animator);
    TerrainAnimatorInterface* GetAnimator() const;
    // The terrain whose splat decals the fog of war reveals (not owned; may be null).
    void SetDecalRevealer(TerrainVis::DecalRevealer* terrain) { m_terrain = terrain; }

    // Posting (any thread). When the pool has no room nothing is posted; a start still
    // answers its id.
    uint32_t PostStartAction(dca::Key action, const Math::Matrix43f& transform, uint8_t flag,
                             bool fowTracked, const Player* owner, float delaySeconds);
    // The same with an id the caller took from its own counter.
    void PostStartActionWithID(uint32_t id, dca::Key action, const Math::Matrix43f& transform,
                               uint8_t flag, bool fowTracked, const Player* owner,
                               float delaySeconds);
    void PostStopAction(uint32_t id);
    void PostSetActionTransform(uint32_t id, const Math::Matrix43f& transform);
    void PostSetActionVisible(uint32_t id);
    void PostSetActionParameter(dca::Key parameter, dca::Key value);

    // Executing (the in-game UI's thread)
    // Every command posted so far, oldest first. Returns how many ran.
    uint32_t ExecutePending();
    // ExecutePending; finished actions leave the tracked list; with a local player the
    // tracked actions are hidden or shown by its fog of war and the terrain's decals revealed.
    void Update(const Player* localPlayer);

    const TerrainTrackedActions& GetTrackedActions() const { return m_tracked; }
    uint32_t PeekNextActionID() const { return m_nextActionID.load(std::memory_order_relaxed); }

private:
    void Post(TerrainActorFunc* func);
    TerrainActorFunc* TakeNext();

    std::atomic<TerrainAnimatorInterface*> m_animator{nullptr};
    TerrainVis::DecalRevealer* m_terrain = nullptr;
    Plat::InterlockedList m_posted;
    // Touched by the executing thread only: posted commands in posting order.
    Plat::InterlockedList m_local;
    std::atomic<uint32_t> m_nextActionID{1};
    TerrainTrackedActions m_tracked;
};
