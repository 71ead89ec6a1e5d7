#pragma once

// A wargear blueprint ("wargear", group type 21, required). Its full reader comes with the
// weapons and wargear; until then the bag keeps its requirement list, and its kind stays
// "none".
//
//   wargear = {
//       requirements = { <requirements\required_leveling> { level_threshold = 2 } },
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"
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

    // Reads "requirements" only when the blueprint has the table.
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    WargearKind kind = kWargearNone;
    // What a squad member must meet to equip the item.
    PrerequisiteList requirements;
};
