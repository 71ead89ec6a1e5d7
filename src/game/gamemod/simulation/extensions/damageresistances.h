#pragma once

// The damage resistance an entity has gathered per weapon damage bag: running totals that
// resistance effects add to and take back from (the key null stands for damage of no type).
// A hit of a bag is scaled by DamageFactor.

#include <utility>
#include <vector>

class WeaponDamageBag;

class DamageResistances
{
public:
    static constexpr float kMinTotal = -100.0f;
    // A hit is never turned into a heal: at a total of 1 or more the entity is immune.
    static constexpr float kMaxEffectiveTotal = 1.0f;

    // Adds to the bag's running total (a negative amount takes resistance back).
    void Add(const WeaponDamageBag* bag, float amount);
    // The running total; 0 for a bag never added to.
    float GetTotal(const WeaponDamageBag* bag) const;
    // What a hit of the bag is multiplied by: 1 - the total held within kMinTotal and
    // kMaxEffectiveTotal, so from 0 (immune) up to 101 (the strongest vulnerability).
    float DamageFactor(const WeaponDamageBag* bag) const;

private:
    std::vector<std::pair<const WeaponDamageBag*, float>> m_totals;  // in order of first use
};
