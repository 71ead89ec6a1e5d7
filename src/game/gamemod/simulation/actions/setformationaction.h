#pragma once

// Gives the target's squad another formation, or back its own, and lets it re-form where it
// stands.
//
//   <actions\ability\set_formation> { formation = "formation\\wedge" },
//
// An empty "formation", or one that names no formation blueprint, returns the squad to its
// own formation. Unless the squad is moving or has a move order waiting, it gets a squad move
// order to its own position, facing its heading.

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;
class Squad;

class SetFormationAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\set_formation";
    static constexpr size_t kMaxNameLength = 511;

    bool Load(AttributesInterface& attributes) override;
    // An entity or squad target that has a squad with a formation extension.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* formation = nullptr;
};
