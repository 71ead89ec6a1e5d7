#pragma once

// Stops a running ability of the target (an entity, a squad or a player), as interrupted: it is
// refunded by its own rules and runs its end actions.
//
//   <actions\ability\stop_ability_action> { ability_to_stop = "ability\vendrake\rally_cry" },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class StopAbilityAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\stop_ability_action";

    uint32_t GetExecutionMask() const override { return 2; }
    // "ability_to_stop": an ability blueprint reference (none: the action does nothing).
    bool Load(AttributesInterface& attributes) override;
    // A reference that is not an ability blueprint is reported and cleared; always true.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    // The target's container of the ability (GetOwnerAbilityContainer) stops its instance.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* abilityToStop = nullptr;
};
