/*
 * Keeps one player's squad limits per blueprint and works out how many more squads of each may be
 * taken. The constructor lists the blueprints that carry availability info with a limit of 0, so
 * RefreshLimits has to run before their remaining counts mean anything. Pending squads are counted
 * apart from the limits, and GetRemaining subtracts both them and the squads found in the world at
 * each call.
 */
#include "game/gamemod/mod/squadavailabilitytracker.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadavailabilityextinfo.h"

namespace
{

// Truncated toward zero and kept within int32 (NaN gives 0).
int32_t TruncateLimit(float value)
{
    // NaN is unequal to itself; it must be caught before the clamp, which would let it through to
    // an undefined cast.
    if (!(value == value))
    {
        return 0;
    }
    // The bounds lie inside the int32 range, so the cast cannot overflow: 3.7 gives 3, -3.7 gives
    // -3, and 3.0e9 gives 2000000000.
    const float clamped = std::clamp(value, -2.0e9f, 2.0e9f);
    return static_cast<int32_t>(clamped);
}
}  // namespace

SquadAvailabilityTracker::SquadAvailabilityTracker(const Player* owner) : m_owner(owner)
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    if (groups == nullptr)
    {
        return;
    }
    const size_t count = groups->GetGroupCount(BGT_Squad);
    for (size_t index = 0; index < count; ++index)
    {
        const PropertyBagGroup* group = groups->GetGroup(BGT_Squad, static_cast<uint32_t>(index));
        if (group != nullptr && QuerySquadAvailabilityExtInfo(*group) != nullptr)
        {
            m_limits.emplace_back(group, 0);
        }
    }
}

void SquadAvailabilityTracker::RefreshLimits()
{
    for (auto& [group, limit] : m_limits)
    {
        const SquadAvailabilityExtInfo* info = QuerySquadAvailabilityExtInfo(*group);
        if (info == nullptr)
        {
            continue;
        }
        // Starts from the blueprint's own maximum rather than the previous limit, so repeated
        // refreshes do not compound the modifiers.
        limit = m_owner != nullptr
                    ? TruncateLimit(ModifySquadAvailabilityCount(
                          m_owner, group->GetID(), static_cast<float>(info->availabilityMax)))
                    : 0;
    }
}

int32_t SquadAvailabilityTracker::GetRemaining(const PropertyBagGroup* squadBlueprint) const
{
    const auto limit =
        std::find_if(m_limits.begin(), m_limits.end(),
                     [squadBlueprint](const auto& entry) { return entry.first == squadBlueprint; });
    if (limit == m_limits.end())
    {
        return kUnlimited;
    }
    // Worked out in 64 bits and allowed to go negative: a limit of 3 with 1 pending and 4 squads
    // in the world gives -2.
    const int64_t remaining = static_cast<int64_t>(limit->second) -
                              static_cast<int64_t>(GetPending(squadBlueprint)) -
                              CountPlayerSquadsOfBlueprint(m_owner, squadBlueprint);
    return static_cast<int32_t>(std::clamp<int64_t>(remaining, INT32_MIN, INT32_MAX));
}

bool SquadAvailabilityTracker::IsLimited(const PropertyBagGroup* squadBlueprint) const
{
    return std::any_of(m_limits.begin(), m_limits.end(),
                       [squadBlueprint](const auto& entry)
                       { return entry.first == squadBlueprint; });
}

void SquadAvailabilityTracker::AddPending(const PropertyBagGroup* squadBlueprint)
{
    for (auto& [group, count] : m_pending)
    {
        if (group == squadBlueprint)
        {
            ++count;
            return;
        }
    }
    m_pending.emplace_back(squadBlueprint, 1u);
}

bool SquadAvailabilityTracker::RemovePending(const PropertyBagGroup* squadBlueprint)
{
    for (auto& [group, count] : m_pending)
    {
        // The count is unsigned, so the test for zero keeps it from wrapping. An entry that
        // reaches zero stays in the list for AddPending to reuse.
        if (group == squadBlueprint && count > 0)
        {
            --count;
            return true;
        }
    }
    return false;
}

uint32_t SquadAvailabilityTracker::GetPending(const PropertyBagGroup* squadBlueprint) const
{
    for (const auto& [group, count] : m_pending)
    {
        if (group == squadBlueprint)
        {
            return count;
        }
    }
    return 0;
}

void SquadAvailabilityTracker::SetPendingCounts(
    std::vector<std::pair<const PropertyBagGroup*, uint32_t>> pending)
{
    // Replaces the whole list without merging duplicates; GetPending would read only the first
    // entry for a blueprint.
    m_pending = std::move(pending);
}

int32_t CountPlayerSquadsOfBlueprint(const Player* player, const PropertyBagGroup* blueprint)
{
    if (player == nullptr || g_World == nullptr)
    {
        return 0;
    }
    int32_t count = 0;
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() == player->GetID() && squad->GetBlueprint() == blueprint)
        {
            ++count;
        }
    }
    return count;
}
