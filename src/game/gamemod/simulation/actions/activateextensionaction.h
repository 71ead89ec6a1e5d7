#pragma once

// Switches the crush and/or cover extension of an entity, or of every member of a squad, on or
// off, for good.
//
//   <actions\ability\activate_extension_action> { activate = false, crush_ext = true },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ActivateExtensionAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\activate_extension_action";

    bool Load(AttributesInterface& attributes) override;
    bool CheckTarget(const ConstOwnerPointer&, const Target&) const override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    bool activate = true;
    bool crush = false;
    bool cover = false;
};
