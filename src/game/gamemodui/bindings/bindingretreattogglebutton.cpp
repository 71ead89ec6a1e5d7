/*
 * Lets the local player set or give back a retreat point from a building's button. Bind finds the
 * widgets and fills the button, Update compares the player's current retreat target with the first
 * entity of the context, and Execute acts on the result of that comparison. The two share
 * m_preferredTargetSet, so a press follows the state last drawn on the icon. A press changes
 * nothing here by itself: it submits a player command that carries the target, and a later Update
 * reads the player's target again.
 */
#include "game/gamemodui/bindings/bindingretreattogglebutton.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/worldcommand.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemodui/bindings/bindingcoreactions.h"
#include "game/gamemodui/bindings/selectionkeyqueries.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"

namespace
{
constexpr int32_t kTooltipKind = 2;
constexpr uint32_t kTooltipTitle = 9117003;
constexpr uint32_t kTooltipText = 9113068;
constexpr uint32_t kTooltipExtra = 9117004;
}  // namespace

BindingRetreatToggleButton::BindingRetreatToggleButton(BindingHost* host) : BindingButton(host)
{
    m_buttonPath = Dictionary::Instance().GetKey("/ability_btn06");
    m_hotkeyPath = Dictionary::Instance().GetKey("/ability_btn06/hotkey");
    m_hotkeyTextPath = Dictionary::Instance().GetKey("/ability_btn06/hotkey/hotkey_text");
    RefreshHotkeys();
}

void BindingRetreatToggleButton::RefreshHotkeys()
{
    SetHotkey("retreat_beacon");
    // The constructor calls this before Bind has looked for the text, so the pointer is still null
    // then; Bind writes the key text itself once the field is found.
    if (m_hotkeyText != nullptr)
    {
        m_hotkeyText->SetText(GetPrimaryHotkey().displayText.c_str());
    }
}

bool BindingRetreatToggleButton::IsActive(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    const SelectionKeyQueries& queries = GetSelectionKeyQueries();
    if (player == nullptr || queries.IsWatchingReplay() || queries.IsCampaignGame())
    {
        return false;
    }
    const Entity* first = SelectionKeys::GetContextFirstEntity(context);
    // The null test stands first because the queries behind it take the entity by reference.
    return first != nullptr && queries.IsRetreatTarget(*first) &&
           !queries.IsUnderConstruction(*first) &&
           queries.GetRelationship(context.GetWorld(), first->GetOwnerID(), player) ==
               SelectionKeys::kRelationshipAlly;
}

bool BindingRetreatToggleButton::Bind()
{
    const bool found = BindButton(m_buttonPath);
    FindWidget(m_hotkeyPath, m_hotkeyClip);
    FindText(m_hotkeyTextPath, m_hotkeyText);
    if (found && m_button != nullptr)
    {
        m_button->SetStateImage(SFButton::State_Up, kEnabledIcon);
        const LocString title = Localizer::GetString(kTooltipTitle);
        const LocString text = Localizer::GetString(kTooltipText);
        const LocString extra = Localizer::GetString(kTooltipExtra);
        m_button->SetTooltipInfo(kTooltipKind, title.c_str(), text.c_str(), extra.c_str(), nullptr);
        if (m_hotkeyClip != nullptr)
        {
            m_hotkeyClip->SetVisible(true);
        }
        if (m_hotkeyText != nullptr)
        {
            m_hotkeyText->SetVisible(true);
            m_hotkeyText->SetText(GetPrimaryHotkey().displayText.c_str());
        }
    }
    return found;
}

void BindingRetreatToggleButton::Update(const BindingUpdateContext& context)
{
    if (m_button == nullptr)
    {
        return;
    }
    const ModPlayer* player = context.GetLocalPlayer();
    const Entity* target = player != nullptr ? player->GetRetreatTarget().GetEntity() : nullptr;
    // Without the explicit null test, a player with no retreat target and a context with no first
    // entity would compare null with null and count as set.
    m_preferredTargetSet =
        target != nullptr && target == SelectionKeys::GetContextFirstEntity(context);
    m_button->SetStateImage(SFButton::State_Up,
                            m_preferredTargetSet ? kDisabledIcon : kEnabledIcon);
}

void BindingRetreatToggleButton::Execute(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    if (m_button == nullptr || player == nullptr)
    {
        return;
    }
    // On the current retreat point the press gives the point back to the headquarters.
    const Entity* target = m_preferredTargetSet
                               ? GetSelectionKeyQueries().FindHQ(context.GetWorld(), player)
                               : SelectionKeys::GetContextFirstEntity(context);
    // The command is issued for the player as a whole, not for a squad; the building travels in
    // its custom data.
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandPlayer(SelectionKeys::kSetPreferredRetreatTarget, false, player, *player);
    // A command that could not be made or packed is dropped here, before ownership moves on to
    // SubmitSquadCommand.
    if (command == nullptr ||
        !PackCustomData(*command, RetreatTargetData{ConstEntityPointer(target)}))
    {
        return;
    }
    CoreActions::SubmitSquadCommand(context, std::move(command));
}

void BindingRetreatToggleButton::Unbind()
{
    // The hot key widgets belong to this class, so they are released before the base class
    // unbinds.
    ReleaseWidget(m_hotkeyClip);
    ReleaseWidget(m_hotkeyText);
    BindingButton::Unbind();
}
