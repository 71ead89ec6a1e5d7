#pragma once

// A weapon damage type ("weapon_damage_bag", group type 11, required): damage multipliers
// against each armour type ("type_armour") and, for damage, courage damage and accuracy, against
// each cover type ("type_cover"); every multiplier not named is 1.
//
//   weapon_damage_bag = {
//       armour_damage_multipliers = { infantry = 1.5, vehicle = 0.25 },
//       cover_damage_multipliers = { tp_heavy = 0.5 },
//       cover_courage_damage_multipliers = { tp_heavy = 0.75 },
//       cover_accuracy_multipliers = { tp_light = 0.8 },
//       ui_name = loc(2),
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"

class WeaponDamageBag final : public PropertyBagTemplate<WeaponDamageBag, BGT_WeaponDamage, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    PropertyBagVector<float> armourDamageMultipliers;        // by "type_armour" index
    PropertyBagVector<float> coverDamageMultipliers;         // by "type_cover" index
    PropertyBagVector<float> coverCourageDamageMultipliers;  // by "type_cover" index
    PropertyBagVector<float> coverAccuracyMultipliers;       // by "type_cover" index
    LocString uiName;
};
