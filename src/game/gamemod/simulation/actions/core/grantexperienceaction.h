#pragma once

// Grants experience to the target's levelling object (a negative amount takes it away); a
// levelling object that shares experience passes it on.
//
//   <actions\ability\grant_experience_action> { experience_to_grant = 150 },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

namespace Leveling
{
class LevelingBase;
}

class GrantExperienceAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\grant_experience_action";

    bool Load(AttributesInterface& attributes) override;
    // True when the target has a levelling object (GetTargetLevelingBase).
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // Grants the experience when the target check passes; starts no running action.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;
    void Apply(Leveling::LevelingBase& leveling) const;

    float experience = 0.0f;
};
