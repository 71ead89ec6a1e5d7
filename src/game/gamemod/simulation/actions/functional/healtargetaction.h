#pragma once

// Heals the entities the target stands for once by the amount (the heal action's fixed boost,
// the owner as healer). An amount that is no number is reported.
//
//   <actions\functional\actions\strength\heal> { amount = <...> {...} }

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/functional/strengthaction.h"

namespace FunctionalActions
{
class HealTargetAction final : public StrengthAction
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\actions\\strength\\heal";

    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;
};
}  // namespace FunctionalActions
