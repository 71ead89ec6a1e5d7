/*
 * Keeps numbered lists of entity ids exactly as assigned and filters them against a World only
 * when members or a save form are asked for, while loaded groups wait in a static list until
 * ApplyPending hands them to SetGroup.
 */
#include "game/gamemodui/controlgroups.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"

ControlGroups::Groups& ControlGroups::GetPending()
{
    static Groups pending;
    return pending;
}

void ControlGroups::SetGroup(size_t index, std::vector<uint32_t> ids)
{
    const std::lock_guard lock(m_mutex);
    if (index >= m_groups.size())
    {
        m_groups.resize(index + 1);
    }
    m_groups[index] = std::move(ids);
}

size_t ControlGroups::GetGroupCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_groups.size();
}

std::vector<uint32_t> ControlGroups::GetGroup(size_t index) const
{
    const std::lock_guard lock(m_mutex);
    return index < m_groups.size() ? m_groups[index] : std::vector<uint32_t>{};
}

void ControlGroups::GetMembers(const World& world, size_t index, std::vector<uint32_t>& out) const
{
    const std::lock_guard lock(m_mutex);
    if (index >= m_groups.size())
    {
        return;
    }
    out.clear();
    for (uint32_t id : m_groups[index])
    {
        const Entity* entity = world.GetEntityFromID(id);
        if (entity != nullptr && entity->IsAliveAndSpawned() &&
            std::find(out.begin(), out.end(), id) == out.end())
        {
            out.push_back(id);
        }
    }
}

ControlGroups::Groups ControlGroups::GetSaveForm(const World& world) const
{
    // GetMembers locks m_mutex again on this thread, which works only because the mutex is
    // recursive. Holding it here keeps the group count equal to the size of `saved` through the
    // loop.
    const std::lock_guard lock(m_mutex);
    Groups saved(m_groups.size());
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        GetMembers(world, i, saved[i]);
    }
    return saved;
}

void ControlGroups::ApplyPending()
{
    Groups& pending = GetPending();
    for (size_t i = 0; i < pending.size(); ++i)
    {
        // Skipping empty entries leaves ids already assigned at that index alone: pending {{},
        // {5}} replaces group 1 and keeps what group 0 held.
        if (!pending[i].empty())
        {
            SetGroup(i, std::move(pending[i]));
        }
    }
    pending.clear();
}
