#pragma once

// Allows or forbids retreat for the owner player's squads of one squad blueprint.
//
//   <actions\upgrade\retreat_status_action> { retreat_allowed = false,
//                                             squad_type = "sbps\\rifle_line" },
//
// Forbidding appends the blueprint to the player's list of squads that may not retreat;
// allowing removes one entry, so two prohibitions need two allowances. A "squad_type" that
// names no blueprint leaves the action without a squad type; it then changes nothing.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class PropertyBagGroup;

class RetreatStatusAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\retreat_status_action";
    static constexpr size_t kMaxNameLength = 255;

    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer&, const Target&) const override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    bool retreatAllowed = true;
    const PropertyBagGroup* squadType = nullptr;
};
