#pragma once

// A wargear blueprint ("wargear", group type 21, required): what the campaign, the wargear
// drops and the survival mode read of an item. Its kind is not read yet and stays "none".
//
//   wargear = {
//       unique = false, level = 1,                  -- level 1 when absent
//       race = "racebps\vendrake",                  -- the race that may use it; none when empty
//       ignore_level_requirement_when_dropping = false,
//       dropped_by = { "hero_drop" },               -- names of "unit_wargear_drop_type"
//       valid_campaigns = { "ember_march" },        -- campaign names
//       requirements = { <requirements\required_leveling> { level_threshold = 2 } },
//   }

#include <cstdint>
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
    kWargearNone,
};

class Wargear final : public PropertyBagTemplate<Wargear, 21, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    WargearKind kind = kWargearNone;
    bool unique = false;
    int32_t level = 1;
    const PropertyBagGroup* race = nullptr;  // a race blueprint
    bool ignoreLevelRequirementWhenDropping = false;
    std::vector<int32_t> droppedBy;               // indices in "unit_wargear_drop_type"
    std::vector<Dictionary::Key> validCampaigns;  // campaign names
    // What a squad member must meet to equip the item; read only when the table exists.
    PrerequisiteList requirements;
};
