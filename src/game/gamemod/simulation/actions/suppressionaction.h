#pragma once

// Clears the posture suggestion of every member of the target's squad when its "suppression"
// is 0 (the squad needs a combat behaviour); any other value changes nothing.
//
//   <actions\ability\suppression> { suppression = 0 },

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SuppressionAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\suppression";

    uint32_t GetExecutionMask() const override { return 2; }
    // "suppression" (0 to 1, default 0).
    bool Load(AttributesInterface& attributes) override;
    // An entity or squad target.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    float suppression = 0.0f;
};
