#pragma once

// Changes the HUD texts of a squad: a non-empty screen name, icon name, hotkey name or brief
// text of the action replaces the squad's own; the help and extra texts are not used.
//
//   <actions\upgrade\alter_squad_ui_info_action> {
//       ui_game_item_info = { screen_name = "$12040", icon_name = "veteran_line" },
//   },

#include <memory>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class AlterSquadUIInfoAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\alter_squad_ui_info_action";

    bool Load(AttributesInterface& attributes) override;
    bool CheckOwner(const ConstOwnerPointer&) const override { return false; }
    // A squad target whose squad has a UI extension.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    UIInfoData uiInfo;
};
