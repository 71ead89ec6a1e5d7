#pragma once

// Takes a wargear item off a squad ("actions\upgrade\delete_wargear_action"): the first
// equipped record of the item leaves the target's squad (an entity target's squad).
//
//   <actions\upgrade\delete_wargear_action> { wargear = "wargear\wargear\ember_flamer" },

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class DeleteWargearAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\delete_wargear_action";

    // "wargear" (a wargear blueprint); false when empty or unknown ("Invalid wargear (%s) in
    // DeleteWargearAction.").
    bool Load(AttributesInterface& attributes) override;
    // The item must be a loaded wargear ("Invalid wargear (%s) in delete_wargear_action.").
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    void CollectDependencies(IPBGDependencyCollector& collector) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* wargear = nullptr;
};
