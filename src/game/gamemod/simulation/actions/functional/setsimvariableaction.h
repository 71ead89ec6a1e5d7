#pragma once

// Sets a simulation variable of an entity, a squad or a player: a value that resolves to a
// target is stored as the variable's target, anything else as its number (0 when it is no
// number, also without an environment).
//
//   <actions\functional\actions\misc\set_sim_variable> {
//       sim_variable = "zeal", value = <types\actions\value_constants\float> { constant = 3 },
//   }

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class SetSimVariableAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath =
        "actions\\functional\\actions\\misc\\set_sim_variable";

    // "target", "value" and "sim_variable" (unknown: -1, reported).
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr target;
    ValuePtr value;
    int32_t variable = -1;
};
}  // namespace FunctionalActions
