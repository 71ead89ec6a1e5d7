#pragma once

// A weapon family ("weapon_family_bag", group type 10, required): the damage type a weapon of
// the family deals and its accuracy against the five target sizes.
//
//   weapon_family_bag = {
//       damage_type = "weapons\weapon_damage\flame",
//       accuracy_vs_size = { tiny = 0.1, small = 0.1, medium = 0.5, large = 0.8, huge = 1 },
//       check_target_relationship = true,
//       garrison_info = { attacks_occupants = true, damages_all_occupants = false },
//       preferred_auto_target_unit_type = "line",
//       weapon_speed_ui = 0,
//       trait_txt = loc(1),
//   }
//
// A family without a damage type is a load error naming the family: the mod does not load.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"

class WeaponDamageBag;

class WeaponFamilyBag final : public PropertyBagTemplate<WeaponFamilyBag, BGT_WeaponFamily, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kTargetSizes = 5;  // tiny, small, medium, large, huge
    static constexpr int32_t kNoReceivedDamageModifier = 57;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    // The received-damage entity modifier for a damage blueprint's canonical name: 21 to 28 for
    // the eight named damage types, compared ignoring case, else kNoReceivedDamageModifier.
    static int32_t ReceivedDamageModifierFor(std::string_view damageTypeName);

    const PropertyBagGroup* damageType = nullptr;
    const WeaponDamageBag* damageBag = nullptr;  // set by PostLoadValidate
    int32_t receivedDamageModifier = kNoReceivedDamageModifier;
    int32_t preferredAutoTargetUnitType = -1;  // index in "type_unit_class"
    std::array<float, kTargetSizes> accuracyVsSize{};
    bool attacksOccupants = true;
    bool damagesAllOccupants = false;
    bool checkTargetRelationship = true;
    float weaponSpeedUI = 0.0f;
    LocString traitText;
};
