#pragma once

// Changes the target's player's resources ("actions\upgrade\modify_resources"). With any amount
// below 0 the amounts are subtracted as a whole (each resource changes by its amount, none goes
// below 0); otherwise they are added as a gift (income kind 1). An entity target also sends the
// resource notice GE_ResourceNotice at the entity: to each player of the target player's game
// team when the match shares resources, else to the target's player.
//
//   <actions\upgrade\modify_resources> { requisition = -50, power = 20 },

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/resourceamount.h"

class ModifyResourcesAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\modify_resources";
    // The value the resource notice carries for its listeners.
    static constexpr int32_t kNoticeValue = 3;

    // "requisition" and "power" (floats, default 0); popcap and the fourth resource stay 0.
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    // The target has a player, and a resource of that player is above its amount, or no amount
    // takes anything (a grant reaches a player who has nothing).
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    ResourceAmount amounts;
};
