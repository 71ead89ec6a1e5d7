#pragma once

// Removes the target from the world: an entity, or each member of a squad in member order (a
// squad left without members is deleted). Only entities that are alive, spawned, conscious
// and without a health extension are removed: every unit with health stays in place, as the
// blueprint authors' rule has it.
//
//   <actions\functional\actions\misc\remove_target> { target = <types\actions\key> {...} }

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class RemoveTargetAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\actions\\misc\\remove_target";

    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr target;
};
}  // namespace FunctionalActions
