#pragma once

// Switches the direct fire of the target entity (or of each member of a target squad) to
// another direct-fire blueprint ("actions\upgrade\set_direct_fire_bag"); entities without a
// direct-fire extension (switched on or not) are passed over.
//
//   <actions\upgrade\set_direct_fire_bag> { direct_fire_bag = "direct_fire\\cannon_hot" },

#include <cstddef>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SetDirectFireBagAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\set_direct_fire_bag";
    static constexpr size_t kMaxNameLength = 259;

    // "direct_fire_bag" (a direct-fire blueprint); false, with a content error, when it is empty
    // or names no group.
    bool Load(AttributesInterface& attributes) override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* directFireGroup = nullptr;
};
