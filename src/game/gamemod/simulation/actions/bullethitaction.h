#pragma once

// The bullet hit ("actions\critical\bullet_hit_action"): the hit entities flinch. Each gets its
// animator variable "Flinch_Direction" (the angle from the entity's heading to the source, in
// degrees) and the animator event "Hit", through the presentation hand-off.

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class BulletHitAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\critical\\bullet_hit_action";

    bool Load(AttributesInterface&) override { return true; }
    // A target with a position or object, and an owner that is not a player.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // An entity target flinches, a squad target's members in member order; none is left
    // running.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
};

// The flinch angle in degrees, in (-180, 180]: for an entity heading +z, a source straight
// behind it gives 0, straight in front 180, at -x +90 and at +x -90. A heading shorter than
// 1e-3 counts as +z; an entity standing on the source gives 0.
float ComputeFlinchAngle(const Math::Vector3f& heading, const Math::Vector3f& entityPosition,
                         const Math::Vector3f& sourcePosition);
