#pragma once

// Makes the target's body burst apart as it dies: its hits show the material
// "hit_material\meat" from then on, its actor is told which animator takes the loose parts
// (the key variable "physics_orphan_animator") and its animator gets the event
// "System\gib_death". Nothing is left running.
//
//   <actions\critical\gib_death_action> { gib_animator = "gibs\\flesh_small" },

#include <memory>

#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class GibDeathAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\gib_death_action";
    static constexpr const char* kMeatMaterial = "hit_material\\meat";
    static constexpr const char* kOrphanAnimatorVariable = "physics_orphan_animator";
    static constexpr const char* kGibEvent = "System\\gib_death";

    // "gib_animator" (a key name, default none).
    bool Load(AttributesInterface& attributes) override;
    // The target's entity has a health extension and is alive.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;

    dca::Key gibAnimator = dca::Key::INVALID;
};
