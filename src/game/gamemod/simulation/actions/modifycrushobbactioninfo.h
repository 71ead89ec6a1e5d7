#pragma once

// Changes the crush box of an entity, or of every member of a squad that has a crush
// extension, for as long as its running action lives (ModifyCrushOBBActionState): stopping
// it gives the entities their neutral box back.
//
//   <actions\ability\modify_crush_obb> { offset_scale_x = 2 },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/crushboxoffset.h"

class ModifyCrushOBBActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\modify_crush_obb";

    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // None when no entity of the target has a crush extension.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    CrushBoxOffset offset;
};
