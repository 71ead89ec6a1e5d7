#pragma once

// The stat summary of a campaign squad: eight stat pairs that follow from its level, points,
// wargear and passive abilities, and per attribute category a ladder of the bonuses its points
// unlock. A squad keeps the summary taken when it was last deployed.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

// One rung of an attribute's bonus ladder (one per attribute level, in level order).
struct LevelBonusEntry
{
    bool awarded = false;  // some bonus is tied to this level
    bool locked = false;   // the level lies above the category's cap
    UIInfoData uiInfo;
    LocString requirementText;
    bool achieved = false;  // the squad's points lie in the bonus requirement's range
};

struct CampaignSquadStats
{
    // A stat is add x multiply; a computed summary keeps multiply at 1.
    struct StatPair
    {
        float add = 0.0f;
        float multiply = 1.0f;
    };
    enum Stat : uint32_t
    {
        Stat_HealthMax = 0,
        Stat_HealthRegeneration,
        Stat_EnergyMax,
        Stat_EnergyRegeneration,
        Stat_MeleeSkill,
        Stat_MeleeDamage,
        Stat_RangedDamage,
        Stat_Defence,
        Stat_Count,
    };
    static constexpr size_t kBonusTableCount = 5;  // health, energy, melee, ranged, offense

    // Every pair back to add 0, multiply 1; every bonus table emptied.
    void Reset();

    std::array<StatPair, Stat_Count> stats{};
    std::array<std::vector<LevelBonusEntry>, kBonusTableCount> bonusTables;  // by category
};
