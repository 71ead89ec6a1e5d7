/*
 * Overwrites selected HUD texts of a squad in place. Load reads the replacements into uiInfo, and
 * CheckTarget and Execute both find the squad's extension through TargetUIExt. Execute returns
 * null and keeps no copy of the old texts, so the change is not undone here.
 */
#include "game/gamemod/simulation/actions/altersquaduiinfoaction.h"

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/extensions/squaduiext.h"

namespace
{
SquadUIExt* TargetUIExt(const Target& target)
{
    return target.GetKind() == Target::TK_Squad ? SquadUIExt::OfSquad(target.GetSquad()) : nullptr;
}
}  // namespace

bool AlterSquadUIInfoAction::Load(AttributesInterface& attributes)
{
    ReadUIInfoTexts(uiInfo, attributes, "ui_game_item_info");
    return true;
}

bool AlterSquadUIInfoAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return TargetUIExt(target) != nullptr;
}

std::unique_ptr<Action> AlterSquadUIInfoAction::Execute(const ConstOwnerPointer&,
                                                        const Target& target,
                                                        const ActionExecuteContext&) const
{
    SquadUIExt* extension = TargetUIExt(target);
    // Covers targets that are not squads as well as squads without the extension.
    if (extension == nullptr)
    {
        return nullptr;
    }
    UIInfoData& info = extension->GetUIInfo();
    // Each field is tested by itself: with only icon_name given, the icon changes and the other
    // three texts stay.
    if (!uiInfo.screenName.IsEmpty())
    {
        info.screenName = uiInfo.screenName;
    }
    if (!uiInfo.iconName.empty())
    {
        info.iconName = uiInfo.iconName;
    }
    if (!uiInfo.hotkeyName.empty())
    {
        info.hotkeyName = uiInfo.hotkeyName;
    }
    if (!uiInfo.briefText.IsEmpty())
    {
        info.briefText = uiInfo.briefText;
    }
    return nullptr;
}
