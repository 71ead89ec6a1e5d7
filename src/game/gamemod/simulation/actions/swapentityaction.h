#pragma once

// Gives the target entity, or every member of the target squad, another entity blueprint in
// place: each keeps its id and controller and takes the blueprint and an actor made from it
// (EntityManager::SwapEntity), for the squad's player (an entity target: its own player).
//
//   <actions\upgrade\swap_entity_action> { entity_to_use = "ebps\\vendrake\\ember_veteran" },

#include <cstddef>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SwapEntityAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\swap_entity_action";
    static constexpr size_t kMaxNameLength = 255;

    // "entity_to_use": a name that names no blueprint is warned about ("Could not find the
    // entity blueprint for %s") and leaves the action accepting no target.
    bool Load(AttributesInterface& attributes) override;
    // A blueprint is set, and the target is an entity or a squad with at least one member.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Answered false; CheckTarget decides.
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* entityBlueprint = nullptr;
};
