#pragma once

// A wargear blueprint ("wargear", group type 21, required): what the campaign, the wargear
// drops, the survival mode and the default-wargear checks read of an item.
//
//   wargear = {
//       type = "weapon",                            -- a kind name (any case); else malformed
//       quality = "rare",                           -- common, rare, epic, legendary (exact case)
//       slot = 1,                                   -- slots count from 1 here, from 0 in memory
//       exclusive = false,
//       leader_equip_type = "leader_preferred",     -- leader_only, leader_preferred, no_leader
//       weapons = { "weapon\ember_carbine" },       -- weapon blueprints
//       multi_squads = {                            -- per squad blueprint: its own slot
//           { sbp = "sbps\vendrake\ash_guard", slot = 2, exclusive = true },
//       },
//       unique = false, level = 1,                  -- level 1 when absent
//       race = "racebps\vendrake",                  -- the race that may use it; none when empty
//       ignore_level_requirement_when_dropping = false,
//       dropped_by = { "hero_drop" },               -- names of "unit_wargear_drop_type"
//       valid_campaigns = { "ember_march" },        -- campaign names
//       requirements = { <requirements\required_leveling> { level_threshold = 2 } },
//   }

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

enum WargearKind : int32_t
{
    kWargearWeapon = 0,
    kWargearArmour,
    kWargearAccessory,
    kWargearCommanderAccessory,
    kWargearConsumable,
    kWargearExpendable,
    kWargearNone,  // malformed: no kind
};

// The kind names, in kind order.
inline constexpr std::array<std::string_view, kWargearNone> kWargearKindNames = {
    "weapon", "armour", "accessory", "commander_accessory", "consumable", "expendable"};

enum WargearQuality : int32_t
{
    kWargearCommon = 0,
    kWargearRare,
    kWargearEpic,
    kWargearLegendary,
};

enum WargearLeaderEquipType : int32_t
{
    kWargearLeaderOnly = 0,
    kWargearLeaderPreferred,
    kWargearNoLeader,
};

class Wargear final : public PropertyBagTemplate<Wargear, 21, true>
{
public:
    static const PropertyBagKey kKey;

    // Where a squad blueprint wears the item differently.
    struct SquadOverride
    {
        const PropertyBagGroup* squadBlueprint = nullptr;
        bool exclusive = false;
        int32_t slot = 0;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The slot and exclusive flag for squads of the blueprint: those of its first override,
    // else the item's own (also for a null blueprint).
    int32_t GetSlot(const PropertyBagGroup* squadBlueprint) const;
    bool IsExclusive(const PropertyBagGroup* squadBlueprint) const;
    // The first weapon is a melee weapon; false without weapons.
    bool IsMeleeWeapon() const;

    WargearKind kind = kWargearNone;
    WargearQuality quality = kWargearCommon;
    int32_t slot = 0;
    bool exclusive = false;
    WargearLeaderEquipType leaderEquipType = kWargearLeaderPreferred;
    std::vector<const PropertyBagGroup*> weapons;  // weapon blueprints
    std::vector<SquadOverride> squadOverrides;
    bool unique = false;
    int32_t level = 1;
    const PropertyBagGroup* race = nullptr;  // a race blueprint
    bool ignoreLevelRequirementWhenDropping = false;
    std::vector<int32_t> droppedBy;               // indices in "unit_wargear_drop_type"
    std::vector<Dictionary::Key> validCampaigns;  // campaign names
    // What a squad member must meet to equip the item; read only when the table exists.
    PrerequisiteList requirements;
};

// Whether the two items cannot be worn together by a squad of the blueprint (null: the items'
// own slots): the same item; or the same kind with: weapons (strict) the same slot, both or
// neither exclusive and both or neither melee; weapons (not strict) and armour the same slot or
// either exclusive, unless one is for leaders only and the other for no leader; accessories,
// commander accessories and consumables the same slot and either exclusive. Expendable and
// malformed items conflict with nothing.
bool WargearSlotsConflict(const PropertyBagGroup* squadBlueprint, const Wargear& a,
                          const Wargear& b, bool strict);
