#pragma once

// Adds an extra on-hit action list to the weapons of a stance ("weapon_stance": "melee", else
// ranged) of the target entity or of every member of a target squad
// ("actions\ability\add_weapon_on_hit_action"); unless permanent, until its group ends.
//
//   <actions\ability\add_weapon_on_hit_action> { permanent = false, weapon_stance = "melee",
//       extra_on_hit_actions = { <actions\ability\damage> { ... } } },

#include <cstdint>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AddWeaponOnHitActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\add_weapon_on_hit_action";

    // "extra_on_hit_actions", "permanent" (default false), "weapon_stance" (default "range");
    // always true.
    bool Load(AttributesInterface& attributes) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    ActionList extraActions;
    bool permanent = false;
    int32_t stance = 0;  // 0 ranged, 1 melee
};

// Adds an extra on-death action list to the target entity or every member of a target squad
// ("actions\ability\add_health_on_death_action"); unless permanent, until its group ends.
class AddHealthOnDeathActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\add_health_on_death_action";

    // "extra_on_death_actions", "permanent" (default false); always true.
    bool Load(AttributesInterface& attributes) override;
    bool VisitChildren(IActionInfoCallback& callback) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    ActionList extraActions;
    bool permanent = false;
};
