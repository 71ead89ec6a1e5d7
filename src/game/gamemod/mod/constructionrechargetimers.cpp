#include "game/gamemod/mod/constructionrechargetimers.h"

#include <algorithm>

void ConstructionRechargeTimers::Start(const PropertyBagGroup* blueprint, int32_t ticks)
{
    auto at = std::find_if(m_timers.begin(), m_timers.end(),
                           [blueprint](const auto& timer) { return timer.first == blueprint; });
    if (at != m_timers.end())
    {
        m_timers.erase(at);
    }
    if (blueprint != nullptr && ticks > 0)
    {
        m_timers.emplace_back(blueprint, ticks);
    }
}

void ConstructionRechargeTimers::Update()
{
    for (auto& timer : m_timers)
    {
        --timer.second;
    }
    std::erase_if(m_timers, [](const auto& timer) { return timer.second <= 0; });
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
