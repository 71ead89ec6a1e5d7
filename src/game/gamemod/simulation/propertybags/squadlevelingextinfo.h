#pragma once

// How a squad levels ("squad_leveling_ext", group type 1): the designation of each attribute
// category for automatic allocation, the caps of each category, a maximum level, optionally its
// own level table set, and the upgrades its discretionary points buy. The allocation lists are
// built after loading from the squad's own table set or the tuning's.
//
//   squad_leveling_ext = {
//       auto_allocate_points = { health = "primary", ranged = "secondary", melee = "tertiary",
//                                energy = "none", offense = "none" },
//       max_attribute_points = { health = 10, ranged = 10, melee = -1, energy = 5, offense = 5 },
//       max_bonus_attribute_points = { health = 2, ranged = 2, melee = 0, energy = 0, offense = 0
//       }, max_level = 10, discretionary_upgrades = {},
//   }

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

struct AutoAllocationEntry
{
    uint32_t category = 0;
    float fraction = 0.0f;
    int32_t designation = 3;
};

struct AutoAllocationList
{
    std::array<float, 5> fractions{};  // memory order: health, ranged, melee, energy, offense
    float sum = 0.0f;
    std::vector<AutoAllocationEntry> entries;  // allocation order
};

class SquadLevelingExtInfo final
    : public PropertyBagTemplate<SquadLevelingExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    enum Designation : int32_t
    {
        kPrimary = 0,
        kSecondary = 1,
        kTertiary = 2,
        kNone = 3,
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // -1 (no limit) for an index above 4.
    int32_t GetMaxAttributePoints(uint32_t category) const;

    std::unique_ptr<LevelXPTableSet> overrideTables;
    std::array<int32_t, 5> designations{kNone, kNone, kNone, kNone, kNone};  // by category
    std::array<int32_t, 5> maxAttributePoints{-1, -1, -1, -1, -1};           // by category
    std::array<int32_t, 5> maxBonusAttributePoints{};                        // by category
    int32_t maxLevel = -1;
    bool autoAllocateDiscretionaryPoints = false;
    int32_t primaryCount = 0;
    int32_t secondaryCount = 0;
    int32_t tertiaryCount = 0;
    bool redirectXP = false;
    AutoAllocationList skirmish;
    AutoAllocationList campaign;
    AutoAllocationList survival;
    AutoAllocationList xp2Campaign;
    std::vector<const PropertyBagGroup*> discretionaryUpgrades;
};

// "primary" 0, "secondary" 1, "tertiary" 2 (ignoring case); anything else 3.
int32_t ParseAllocationDesignation(std::string_view name);
// The fractions of the five categories by their designations, in allocation order: by
// designation, then by fraction, largest first; ties keep health, ranged, melee, energy,
// offense.
void BuildAutoAllocationList(AutoAllocationList& list, const LevelXPTableSet& set,
                             const std::array<int32_t, 5>& designations);
