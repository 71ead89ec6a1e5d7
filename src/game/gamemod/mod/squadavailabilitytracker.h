#pragma once

// How many more squads of each limited squad blueprint a player may field. A blueprint the
// tracker has no limit for is unlimited. Simulation thread.

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class PropertyBagGroup;

class SquadAvailabilityTracker
{
public:
    static constexpr int32_t kUnlimited = std::numeric_limits<int32_t>::max();

    // Sets the blueprint's remaining count; kUnlimited removes its limit.
    void SetRemaining(const PropertyBagGroup* squadBlueprint, int32_t remaining);
    int32_t GetRemaining(const PropertyBagGroup* squadBlueprint) const;
    void Clear() { m_remaining.clear(); }
    // (blueprint, remaining) in the order set.
    const std::vector<std::pair<const PropertyBagGroup*, int32_t>>& GetEntries() const
    {
        return m_remaining;
    }

private:
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> m_remaining;  // in the order set
};
