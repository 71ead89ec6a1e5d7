#include "game/gamemod/simulation/extensions/damageresistances.h"

#include <algorithm>

void DamageResistances::Add(const WeaponDamageBag* bag, float amount)
{
    for (auto& [key, total] : m_totals)
    {
        if (key == bag)
        {
            total += amount;
            return;
        }
    }
    m_totals.emplace_back(bag, amount);
}

float DamageResistances::GetTotal(const WeaponDamageBag* bag) const
{
    for (const auto& [key, total] : m_totals)
    {
        if (key == bag)
        {
            return total;
        }
    }
    return 0.0f;
}

float DamageResistances::DamageFactor(const WeaponDamageBag* bag) const
{
    return 1.0f - std::clamp(GetTotal(bag), kMinTotal, kMaxEffectiveTotal);
}
