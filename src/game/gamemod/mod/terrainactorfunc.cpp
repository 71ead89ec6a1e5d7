/*
 * Carries out queued terrain changes on the animator and keeps the list of fog-tracked actions in
 * step with them. Each Execute calls the interface held since construction; the commands that name
 * an action also add, drop or update its record, found by id. The list belongs to the caller and
 * is changed without a lock, so commands must run one at a time, a start before the changes to its
 * action.
 */
#include "game/gamemod/mod/terrainactorfunc.h"

#include "engine/memory/memorypoolobj.h"
#include "game/gamemod/mod/terrainanimatorinterface.h"

namespace
{
MemoryPoolObj& Pool()
{
    static MemoryPoolObj pool("TerrainActorFunc", kMemPoolGeneral, 0, true, 0);
    return pool;
}

void Place(TerrainTrackedAction& record, const Math::Matrix43f& transform)
{
    // The matrix's last row is its translation; the fog test needs no more than this position.
    record.x = transform.m[3][0];
    record.y = transform.m[3][1];
    record.z = transform.m[3][2];
}
}  // namespace

void* TerrainActorFunc::Allocate(size_t size)
{
    return Pool().Alloc(size);
}

void TerrainActorFunc::Destroy(TerrainActorFunc* func)
{
    if (func != nullptr)
    {
        // Make builds commands with placement new, so the destructor is called by hand, and before
        // the memory goes back. It is virtual, so the concrete command's members are destroyed
        // too.
        func->~TerrainActorFunc();
        Pool().Free(func);
    }
}

// Returns the first match in a linear scan. The pointer leads into the vector, so it must not be
// used after a record is added or removed.
TerrainTrackedAction* TerrainActorFunc::FindTracked(TerrainTrackedActions& tracked, uint32_t id)
{
    for (TerrainTrackedAction& record : tracked)
    {
        if (record.id == id)
        {
            return &record;
        }
    }
    return nullptr;
}

TerrainActorFunc_StartAction::TerrainActorFunc_StartAction(TerrainAnimatorInterface* animator,
                                                           uint32_t id, dca::Key action,
                                                           const Math::Matrix43f& transform,
                                                           uint8_t flag, bool fowTracked,
                                                           const Player* owner, float delaySeconds)
    : TerrainActorFunc(animator),
      m_id(id),
      m_action(action),
      m_transform(transform),
      m_flag(flag),
      m_fowTracked(fowTracked),
      m_owner(owner),
      m_delay(delaySeconds)
{
}

void TerrainActorFunc_StartAction::Execute(TerrainTrackedActions& tracked)
{
    // A start made while no interface was set is not tracked either, so later commands with its id
    // find no record.
    if (m_animator == nullptr)
    {
        return;
    }
    m_animator->StartAction(m_id, m_action, m_transform, m_flag, m_delay);
    if (m_fowTracked)
    {
        // The record begins as visible and not fog-hidden, its defaults. No earlier record is
        // looked for, so ids must be unique among tracked actions: FindTracked would reach just
        // the first of two.
        TerrainTrackedAction record;
        record.id = m_id;
        Place(record, m_transform);
        record.owner = m_owner;
        tracked.push_back(record);
    }
}

TerrainActorFunc_StopAction::TerrainActorFunc_StopAction(TerrainAnimatorInterface* animator,
                                                         uint32_t id)
    : TerrainActorFunc(animator), m_id(id)
{
}

void TerrainActorFunc_StopAction::Execute(TerrainTrackedActions& tracked)
{
    if (m_animator == nullptr)
    {
        return;
    }
    m_animator->StopAction(m_id);
    // The last record fills the gap, which avoids shifting the others but changes their order:
    // stopping 5 in 5, 6, 7 leaves 7, 6. An untracked action is stopped without touching the list.
    if (TerrainTrackedAction* record = FindTracked(tracked, m_id))
    {
        *record = tracked.back();
        tracked.pop_back();
    }
}

TerrainActorFunc_SetActionTransform::TerrainActorFunc_SetActionTransform(
    TerrainAnimatorInterface* animator, uint32_t id, const Math::Matrix43f& transform)
    : TerrainActorFunc(animator), m_id(id), m_transform(transform)
{
}

void TerrainActorFunc_SetActionTransform::Execute(TerrainTrackedActions& tracked)
{
    if (m_animator == nullptr)
    {
        return;
    }
    m_animator->SetActionTransform(m_id, m_transform);
    // The record has to follow the action, or the fog would go on being tested at the old
    // position.
    if (TerrainTrackedAction* record = FindTracked(tracked, m_id))
    {
        Place(*record, m_transform);
    }
}

TerrainActorFunc_SetActionVisible::TerrainActorFunc_SetActionVisible(
    TerrainAnimatorInterface* animator, uint32_t id, bool visible)
    : TerrainActorFunc(animator), m_id(id), m_visible(visible)
{
}

void TerrainActorFunc_SetActionVisible::Execute(TerrainTrackedActions& tracked)
{
    if (m_animator == nullptr)
    {
        return;
    }
    if (TerrainTrackedAction* record = FindTracked(tracked, m_id))
    {
        record->requestedVisible = m_visible ? 1 : 0;
        // The stored fog state is sent again before the visibility, so a request to show the
        // action does not drop what the last fog test found.
        if (record->fowTracked != 0)
        {
            m_animator->SetActionFOWHidden(m_id, record->fowHidden != 0);
        }
        record->visible = m_visible ? 1 : 0;
    }
    m_animator->SetActionVisible(m_id, m_visible);
}

TerrainActorFunc_SetActionParameter::TerrainActorFunc_SetActionParameter(
    TerrainAnimatorInterface* animator, dca::Key parameter, dca::Key value)
    : TerrainActorFunc(animator), m_parameter(parameter), m_value(value)
{
}

void TerrainActorFunc_SetActionParameter::Execute(TerrainTrackedActions& /*tracked*/)
{
    // A parameter is set on the animator as a whole and names no action, so the tracked list has
    // no part in it.
    if (m_animator != nullptr)
    {
        m_animator->SetParameter(m_parameter, m_value);
    }
}
