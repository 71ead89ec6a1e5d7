#pragma once

// Offers another weapon on a hardpoint of the target entity ("actions\upgrade\add_weapon"): the
// weapon choice is added to the hardpoint (1-based "hardpoint") unless it offers that weapon
// already. Nothing without the hardpoint.
//
//   <actions\upgrade\add_weapon> { weapon = { weapon = "weapons\weapon\flamer" }, hardpoint = 1 },

#include <cstdint>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"

class AddWeaponAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\add_weapon";

    // "weapon" (a weapon choice; false without a weapon), "hardpoint" (from 1, default 1).
    bool Load(AttributesInterface& attributes) override;
    // The choice must name a weapon blueprint.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    CombatExtInfo::WeaponEntry weapon;
    int32_t hardpoint = 0;  // from 0
};

// The "hardpoint" key of the weapon actions: 1-based in the blueprint, from 0 here.
int32_t LoadHardpointIndex(AttributesInterface& attributes);
