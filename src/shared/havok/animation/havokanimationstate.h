#pragma once

// The Havok animation state of one animated object: a slot table per group of its animator,
// the ragdoll that drives its skeleton while one is active, and the animation that started it.
// The animator visual layer owns one per object that plays Havok animations. Presentation
// only; main thread.

#include <cstdint>
#include <memory>

#include "engine/util/dcakey.h"
#include "engine/util/resource/refbase.h"
#include "shared/havok/animation/havokanimatorload.h"

namespace Havok
{
class IHavokRagdoll;

class HavokAnimationState
{
public:
    using TableIterator = HavokSlotTableMap::iterator;

    // Empty, clean, no ragdoll; then one slot table per group of the animator.
    explicit HavokAnimationState(const Inv::RefBase& animator);
    HavokAnimationState(const HavokAnimationState&) = delete;
    HavokAnimationState& operator=(const HavokAnimationState&) = delete;
    ~HavokAnimationState();

    const HavokAnimator* GetAnimator() const;
    const Inv::RefBase& GetAnimatorRef() const { return m_animator; }
    size_t GetTableCount() const { return m_tables.size(); }

    // The table of that group key (exact match), or null.
    HavokEntitySlotTable* FindSlotTable(dca::Key group);
    // The first table whose key is not less than the key; TablesEnd() when none.
    TableIterator LowerBoundSlotTable(dca::Key group);
    TableIterator TablesEnd() { return m_tables.end(); }
    // Adds a table (replacing the one of that key); the order is restored before a lookup.
    void AddSlotTable(dca::Key group, std::unique_ptr<HavokEntitySlotTable> table);

    // The animator knows a ragdoll for the animation and none is active.
    bool CanStartRagdoll(dca::Key animation) const;
    IHavokRagdoll* GetActiveRagdoll() const { return m_activeRagdoll; }
    // Set after the ragdoll is made (with the animation that started it) and cleared (null)
    // after it is destroyed; the state does not own it.
    void SetActiveRagdoll(IHavokRagdoll* ragdoll, dca::Key animation);
    dca::Key GetRagdollKey() const { return m_ragdollKey; }

    // Once a frame after the animation pass: slots that hold an entity no pose used since the
    // last call are freed; every used mark is cleared.
    void ReleaseUnusedSlots();

private:
    friend std::unique_ptr<HavokAnimationState> CopyHavokAnimationState(
        const HavokAnimationState& other);
    void SortTables();

    HavokSlotTableMap m_tables;
    bool m_dirty = false;
    Inv::RefBase m_animator;
    IHavokRagdoll* m_activeRagdoll = nullptr;
    dca::Key m_ragdollKey = dca::Key::INVALID;
};

std::unique_ptr<HavokAnimationState> CreateHavokAnimationState(const Inv::RefBase& animator);
// A state on the other's animator whose tables take the poses of the other's tables of the
// same group key.
std::unique_ptr<HavokAnimationState> CopyHavokAnimationState(const HavokAnimationState& other);
void DestroyHavokAnimationState(std::unique_ptr<HavokAnimationState>& state);
}  // namespace Havok
