#pragma once

// Runs its sub-actions on the target's entity, squad or player instead of the target
// ("target_promotion": "entity", "squad", "player"; anything else keeps the target). A target
// without that object becomes the empty target, which the sub-actions are then checked for.
//
//   <actions\ability\convert_target> { target_promotion = "squad", sub_actions = { ... } },

#include <cstdint>

#include "game/gamemod/simulation/actions/compositeactioninfo.h"
#include "game/gamemod/simulation/prerequisites/targetkinds.h"

class ConvertTargetActionInfo final : public CompositeActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\convert_target";
    static constexpr size_t kMaxPromotionLength = 63;

    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // A state running the sub-actions on the promoted target (empty context); none when they
    // refuse it.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t promotion = TKD_Self;
};
