#pragma once

// Changes the crush box of an entity, or of every member of a squad that has a crush
// extension, for good.
//
//   <actions\upgrade\set_crush_obb> { offset_scale_z = 1.5, offset_centre_z = 2 },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/crushboxoffset.h"

class SetCrushOBBActionInfo final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\set_crush_obb";

    bool Load(AttributesInterface& attributes) override;
    // An entity with a crush extension, or a squad with such a member.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    CrushBoxOffset offset;
};
