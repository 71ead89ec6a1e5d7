#pragma once

// Runs its sub-actions on a point offset from the target or from the caster: "offset_x" along
// a direction the method chooses, "offset_y" sideways of it. The point is clamped inside the
// world.
//
//   <actions\ability\target_offset_action> { method = "from_caster_pos_in_caster_facing_dir",
//                                            offset_x = 5, offset_y = 0, sub_actions = { ... } },
//
// Methods (matched ignoring case; an unknown text is reported and means the first):
//   0 "from_target_pos_in_caster_to_target_dir"  1 "from_target_pos_in_input_dir"
//   2 "from_target_pos_in_x_dir"                 3 "from_caster_pos_in_caster_facing_dir"
//   4 "from_caster_pos_in_input_dir"
// The input direction is the run's direction target (the environment's "_direction", else the
// context's source target) when that is a direction.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/actions/compositeactioninfo.h"

class TargetOffsetActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\target_offset_action";
    static constexpr size_t kMaxMethodLength = 63;
    enum Method : int32_t
    {
        TM_FromTargetInCasterToTargetDir = 0,
        TM_FromTargetInInputDir = 1,
        TM_FromTargetInXDir = 2,
        TM_FromCasterInCasterFacingDir = 3,
        TM_FromCasterInInputDir = 4,
    };

    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    // The sub-actions accept the point computed with the owner as caster and no input direction.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    // Execute without an owner and with the default context.
    std::unique_ptr<Action> ExecuteOnTarget(const Target& target) const override;

    // The offset point from the caster and the reference (null input: no input direction);
    // false for a reference of kind none, direction or player.
    bool ComputePoint(const Target& caster, const Target& reference,
                      const Math::Vector3f* inputDirection, Math::Vector3f& out) const;

    int32_t method = TM_FromTargetInCasterToTargetDir;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};
