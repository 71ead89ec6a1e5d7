#pragma once

// Switches a hardpoint of the target entity to a weapon it offers
// ("actions\upgrade\change_weapon"); a weapon the hardpoint does not offer is not switched to.
//
//   <actions\upgrade\change_weapon> { weapon = "weapons\weapon\flamer", hardpoint = 1 },

#include <cstdint>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ChangeWeaponAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\change_weapon";

    // "weapon" (a weapon blueprint; false when empty or unknown), "hardpoint" (from 1).
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* weapon = nullptr;
    int32_t hardpoint = 0;  // from 0
};
