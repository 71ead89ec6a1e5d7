#pragma once

// Gives an entity or squad to a player inside a functional environment: "player" is a player
// id (a number, truncated) or a target whose player is taken; "change_team_colour" is passed on
// to the owner change.
//
//   <actions\functional\actions\misc\change_owner> { target = <types\actions\key> {...},
//                                                    player = <types\actions\float> {...} }

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/functional/value.h"

namespace FunctionalActions
{
class ChangeOwnerAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\functional\\actions\\misc\\change_owner";

    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& given,
                                    const ActionExecuteContext& context) const override;

    ValuePtr target;
    ValuePtr player;
    ValuePtr changeTeamColour;
};
}  // namespace FunctionalActions
