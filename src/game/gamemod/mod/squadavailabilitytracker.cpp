#include "game/gamemod/mod/squadavailabilitytracker.h"

#include <algorithm>

void SquadAvailabilityTracker::SetRemaining(const PropertyBagGroup* squadBlueprint,
                                            int32_t remaining)
{
    auto at =
        std::find_if(m_remaining.begin(), m_remaining.end(),
                     [squadBlueprint](const auto& entry) { return entry.first == squadBlueprint; });
    if (remaining == kUnlimited)
    {
        if (at != m_remaining.end())
        {
            m_remaining.erase(at);
        }
    }
    else if (at != m_remaining.end())
    {
        at->second = remaining;
    }
    else if (squadBlueprint != nullptr)
    {
        m_remaining.emplace_back(squadBlueprint, remaining);
    }
}

int32_t SquadAvailabilityTracker::GetRemaining(const PropertyBagGroup* squadBlueprint) const
{
    for (const auto& entry : m_remaining)
    {
        if (entry.first == squadBlueprint)
        {
            return entry.second;
        }
    }
    return kUnlimited;
}
