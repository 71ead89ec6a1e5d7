#pragma once

// Swaps one ability of the target (an entity, a squad or a player) for another: the ability to
// remove leaves the target's ability list and its idle ability goes; the ability to add is
// granted once (an always-on one starts). Granting one that is granted already adds nothing.
// A player's list is its ability states: granted ones are those in state 1.
//
//   <actions\upgrade\replace_ability_action> {
//       ability_to_add = "ability\vendrake\warden_flare_ii",
//       ability_to_remove = "ability\vendrake\warden_flare",
//   },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ReplaceAbilityAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\replace_ability_action";

    uint32_t GetExecutionMask() const override { return 2; }
    // "ability_to_add" and "ability_to_remove": ability blueprint references.
    bool Load(AttributesInterface& attributes) override;
    // A reference that is not an ability blueprint is reported and cleared; both empty is
    // reported as a warning. Always true.
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* abilityToAdd = nullptr;
    const PropertyBagGroup* abilityToRemove = nullptr;
};
