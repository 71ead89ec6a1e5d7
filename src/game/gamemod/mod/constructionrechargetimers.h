#pragma once

// A player's construction recharges: for each structure blueprint placed with a recharge
// time, the ticks before another of it may be placed. Timers are kept in the order started.
// Simulation thread.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class PropertyBagGroup;

class ConstructionRechargeTimers
{
public:
    // (Re)starts the blueprint's timer, in its place when it has one; 0 ticks or less removes it.
    void Start(const PropertyBagGroup* blueprint, int32_t ticks);
    // One tick passes: the timers found at 0 are removed, the others count down.
    void Update();
    void Clear() { m_timers.clear(); }

    int32_t GetTicksLeft(const PropertyBagGroup* blueprint) const;  // 0 without a timer
    bool IsRecharging(const PropertyBagGroup* blueprint) const
    {
        return GetTicksLeft(blueprint) > 0;
    }
    size_t GetCount() const { return m_timers.size(); }
    // (blueprint, ticks left) in the order started.
    const std::vector<std::pair<const PropertyBagGroup*, int32_t>>& GetTimers() const
    {
        return m_timers;
    }

private:
    std::vector<std::pair<const PropertyBagGroup*, int32_t>> m_timers;
};
