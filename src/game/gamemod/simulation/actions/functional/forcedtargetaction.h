#pragma once

// Points an executer at a target: an entity's weapons lock on it (its combat extension's forced
// target), a squad is ordered to attack it, or to stop when the target is empty.
//
//   <actions\functional\actions\tactical\force_target> { executer = <types\actions\key> {...},
//                                                        target = <types\actions\key> {...} }

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class ForcedTargetAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\actions\\tactical\\force_target";

    // "executer" (key "_executer") and "target" (key "_target").
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr executer;
    ValuePtr target;
};
}  // namespace FunctionalActions
