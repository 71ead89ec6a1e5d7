#pragma once

// Raises (or lowers) the energy of the target's squad; with "give_difference_to_caster" the
// energy moves between the caster's squad and the target's: a positive adjustment moves it
// from the caster to the target (never more than the caster has), a negative one drains the
// target into the caster.
//
//   <actions\ability\modify_energy_action> { energy_adjust = 10, give_difference_to_caster = true
//   },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ModifyEnergyAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\modify_energy_action";

    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // The target has a squad or an entity.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float energyAdjust = 0.0f;
    bool giveDifferenceToCaster = false;
};
