#pragma once

// Damages the target (default "it"; the given target when that is no target) by the amount:
// an entity, or every member of a squad with the full amount, through the ability damage
// action's description (no damage type, no death chances). Other targets and an amount that is
// no number are reported.
//
//   <actions\functional\actions\strength\damage> {
//       amount = <types\actions\value_constants\float> { constant = 10 },
//       application_type = "apply_damage",
//   }

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/functional/strengthaction.h"

namespace FunctionalActions
{
class DamageTargetAction final : public StrengthAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\actions\\strength\\damage";

    // Also "application_type" (DamageAction's names; default "apply_damage").
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    int32_t applicationType = 1;
};
}  // namespace FunctionalActions
