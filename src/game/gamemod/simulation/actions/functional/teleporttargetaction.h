#pragma once

// Teleports "target" (default "_executer"; the owner when it gives no target) to the position
// of "position" (default "it"; the given target when it gives none).
//
//   <actions\functional\actions\movement\teleport> { target = <...>, position = <...> }

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class TeleportTargetAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\actions\\movement\\teleport";

    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr target;
    ValuePtr position;
};
}  // namespace FunctionalActions
