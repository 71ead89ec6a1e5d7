#pragma once

// Adds the amount to the energy of the target's squad (an entity's squad for an entity); a
// zero amount, another target or a squad without energy do nothing, silently. An amount that
// is no number is reported.
//
//   <actions\functional\actions\strength\charge_energy> { amount = <...> {...} }

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/functional/strengthaction.h"

namespace FunctionalActions
{
class ChangeEnergyTargetAction final : public StrengthAction
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\actions\\strength\\charge_energy";

    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;
};
}  // namespace FunctionalActions
