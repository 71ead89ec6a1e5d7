#pragma once

// Takes the current weapon off a hardpoint of the target entity ("actions\upgrade\remove_weapon")
// until the running state's group ends: the weapon's choice leaves the hardpoint (a busy weapon
// finishes first), and the state's Stop puts the same choice back and switches to it.
//
//   <actions\upgrade\remove_weapon> { hardpoint = 1 },

#include <cstdint>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class RemoveWeaponAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\remove_weapon";

    // "hardpoint" (from 1, default 1); always true.
    bool Load(AttributesInterface& attributes) override;
    // An entity target whose hardpoint has a current weapon.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t hardpoint = 0;  // from 0
};
