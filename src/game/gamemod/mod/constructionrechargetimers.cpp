#include "game/gamemod/mod/constructionrechargetimers.h"

#include <algorithm>

void ConstructionRechargeTimers::Start(const PropertyBagGroup* blueprint, int32_t ticks)
{
    auto at = std::find_if(m_timers.begin(), m_timers.end(),
                           [blueprint](const auto& timer) { return timer.first == blueprint; });
    // A count of 0 or less ends the timer (a negative one would never count down to go).
    if (blueprint == nullptr || ticks <= 0)
    {
        if (at != m_timers.end())
        {
            m_timers.erase(at);
        }
        return;
    }
    if (at != m_timers.end())
    {
        at->second = ticks;  // restarted in its place
        return;
    }
    m_timers.emplace_back(blueprint, ticks);
}

void ConstructionRechargeTimers::Update()
{
    // A timer found run out is removed; the others count down, so one started at n counts for
    // n ticks and goes in the tick after it reached 0.
    std::erase_if(m_timers, [](const auto& timer) { return timer.second <= 0; });
    for (auto& timer : m_timers)
    {
        --timer.second;
    }
}

int32_t ConstructionRechargeTimers::GetTicksLeft(const PropertyBagGroup* blueprint) const
{
    for (const auto& timer : m_timers)
    {
        if (timer.first == blueprint)
        {
            return timer.second;
        }
    }
    return 0;
}
