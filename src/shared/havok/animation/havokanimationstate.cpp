/*
 * Holds an animated object's slot tables in a vector sorted by group key and tracks the ragdoll
 * driving it. Adding a new key only marks the vector dirty; a lookup sorts it first, so iterators
 * taken earlier do not survive an addition. A copy is rebuilt from the same animator and then
 * given the other state's poses.
 */
#include "shared/havok/animation/havokanimationstate.h"

#include <algorithm>

namespace Havok
{
HavokAnimationState::HavokAnimationState(const Inv::RefBase& animator) : m_animator(animator)
{
    // The dirty mark stays clear here, so lookups rely on the tables being created in key order.
    if (const HavokAnimator* data = GetAnimator(); data != nullptr)
        CreateHavokAnimatorInstances(*data, m_tables);
}

HavokAnimationState::~HavokAnimationState() = default;

const HavokAnimator* HavokAnimationState::GetAnimator() const
{
    // Null when the reference has no data or its data is of another type.
    return dynamic_cast<const HavokAnimator*>(m_animator.GetResourceData());
}

void HavokAnimationState::SortTables()
{
    if (!m_dirty)
        return;
    std::stable_sort(m_tables.begin(), m_tables.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_dirty = false;
}

HavokEntitySlotTable* HavokAnimationState::FindSlotTable(dca::Key group)
{
    auto it = LowerBoundSlotTable(group);
    return it != m_tables.end() && it->first == group ? it->second.get() : nullptr;
}

HavokAnimationState::TableIterator HavokAnimationState::LowerBoundSlotTable(dca::Key group)
{
    SortTables();
    return std::lower_bound(m_tables.begin(), m_tables.end(), group,
                            [](const auto& entry, dca::Key key) { return entry.first < key; });
}

void HavokAnimationState::AddSlotTable(dca::Key group, std::unique_ptr<HavokEntitySlotTable> table)
{
    for (auto& entry : m_tables)
    {
        if (entry.first == group)
        {
            // The key keeps its place, so no sorting is needed. The old table is destroyed, and
            // pointers to it from FindSlotTable become invalid.
            entry.second = std::move(table);
            return;
        }
    }
    m_tables.emplace_back(group, std::move(table));
    m_dirty = true;
}

bool HavokAnimationState::CanStartRagdoll(dca::Key animation) const
{
    const HavokAnimator* animator = GetAnimator();
    return m_activeRagdoll == nullptr && animator != nullptr &&
           HasHavokRagdoll(*animator, animation);
}

void HavokAnimationState::SetActiveRagdoll(IHavokRagdoll* ragdoll, dca::Key animation)
{
    m_activeRagdoll = ragdoll;
    // Clearing the ragdoll resets the key, whatever animation was passed.
    m_ragdollKey = ragdoll != nullptr ? animation : dca::Key::INVALID;
}

void HavokAnimationState::ReleaseUnusedSlots()
{
    for (auto& entry : m_tables) entry.second->RetireUnusedSlots();
}

std::unique_ptr<HavokAnimationState> CreateHavokAnimationState(const Inv::RefBase& animator)
{
    return std::make_unique<HavokAnimationState>(animator);
}

std::unique_ptr<HavokAnimationState> CopyHavokAnimationState(const HavokAnimationState& other)
{
    auto copy = std::make_unique<HavokAnimationState>(other.m_animator);
    for (auto& [group, table] : copy->m_tables)
    {
        for (const auto& [otherGroup, otherTable] : other.m_tables)
        {
            // Poses are copied between equal bone counts alone; the active ragdoll is not carried
            // over.
            if (otherGroup == group && otherTable->GetBoneCount() == table->GetBoneCount())
                table->GetPose() = otherTable->GetPose();
        }
    }
    return copy;
}

void DestroyHavokAnimationState(std::unique_ptr<HavokAnimationState>& state)
{
    state.reset();
}
}  // namespace Havok
