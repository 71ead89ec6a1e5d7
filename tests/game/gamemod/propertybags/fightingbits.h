#pragma once

// Pinned bit patterns of the fighting numbers the simulation derives from blueprints: armour
// mitigation curve factors and weapon damage rates. The unit test checks them in the test
// build (no optimisation); bench_fightingdata checks the same table in the release build
// before it measures, so both optimisation levels must give these bits.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

namespace fightingbits
{
inline uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

struct MitigationCase
{
    int32_t maximumEffectiveDefence, halfMitigationDefence;
    uint32_t bits;
};

inline constexpr MitigationCase kMitigation[] = {
    {100, 50, 0x00000000u}, {100, 25, 0x400C9F54u}, {100, 75, 0xC00C9F54u},
    {1000, 1, 0x415D0422u}, {7, 3, 0x3F134B0Fu},    {2147483647, 1, 0x422BE687u},
    {50, 50, 0x00000000u},  {3, 2, 0xBFB17219u},
};

struct DamageRateCase
{
    float damage;
    int32_t cooldown, windUp, windDown, reloadMin, reloadMax, frequencyMin, frequencyMax;
    bool burst;
    int32_t burstMin, burstMax;
    float rateOfFire;
    uint32_t bits;
};

inline constexpr DamageRateCase kDamageRates[] = {
    {10.0f, 10, 0, 0, 0, 0, 0, 0, false, 0, 0, 0.0f, 0x41200000u},
    {10.0f, 10, 5, 5, 0, 0, 0, 0, false, 0, 0, 0.0f, 0x40A00000u},
    {10.0f, 10, 0, 0, 10, 30, 2, 2, false, 0, 0, 0.0f, 0x40A00000u},
    {4.0f, 10, 0, 0, 0, 0, 0, 0, true, 5, 15, 0.5f, 0x41200000u},
    {4.0f, 10, 0, 0, 20, 20, 2, 2, true, 10, 10, 0.0f, 0x41555556u},
    {7.3f, 13, 3, 2, 17, 29, 1, 4, true, 3, 11, 0.7f, 0x41440000u},
    {12.5f, 7, 1, 0, 25, 25, 3, 3, false, 0, 0, 0.0f, 0x40F4E5E0u},
};

inline float DamageRateOf(const DamageRateCase& c)
{
    WeaponBag bag;
    bag.damageHp = c.damage;
    bag.cooldown = c.cooldown;
    bag.windUp = c.windUp;
    bag.windDown = c.windDown;
    bag.reloadTimeMin = c.reloadMin;
    bag.reloadTimeMax = c.reloadMax;
    bag.reloadFrequencyMin = c.frequencyMin;
    bag.reloadFrequencyMax = c.frequencyMax;
    bag.hasBurst = c.burst;
    bag.burstTimeMin = c.burstMin;
    bag.burstTimeMax = c.burstMax;
    bag.rateOfFire = c.rateOfFire;
    return bag.GetDamageRate();
}

inline float MitigationOf(const MitigationCase& c)
{
    bool guarded = false;
    return ModTuning::CombatInfo::ComputeMitigationCurveFactor(c.maximumEffectiveDefence,
                                                               c.halfMitigationDefence, guarded);
}

// One line per value whose bits differ from the pinned ones; empty when all agree.
inline std::vector<std::string> Mismatches()
{
    std::vector<std::string> lines;
    char line[160];
    for (const MitigationCase& c : kMitigation)
    {
        const float factor = MitigationOf(c);
        if (BitsOf(factor) != c.bits)
        {
            std::snprintf(line, sizeof(line), "mitigation %d/%d: %08X, pinned %08X",
                          c.maximumEffectiveDefence, c.halfMitigationDefence, BitsOf(factor),
                          c.bits);
            lines.emplace_back(line);
        }
    }
    for (size_t i = 0; i < std::size(kDamageRates); ++i)
    {
        const float rate = DamageRateOf(kDamageRates[i]);
        if (BitsOf(rate) != kDamageRates[i].bits)
        {
            std::snprintf(line, sizeof(line), "damage rate %zu: %08X, pinned %08X", i, BitsOf(rate),
                          kDamageRates[i].bits);
            lines.emplace_back(line);
        }
    }
    return lines;
}
}  // namespace fightingbits
