/*
 * Shows the production queue of the selected entity, or of the single selected squad, in a row of
 * buttons, and cancels an item when its button is released. Each Update rebuilds the row from the
 * command proxy's predicted queue, so nothing about the queue is kept between updates except the
 * item id stored in each button. That id links the two directions: Update writes it, and the press
 * handler reads it back to issue the cancel order. Shell label and tooltips are remembered as last
 * sent, so that unchanged ones are not sent again; Bind and Unbind both forget them.
 */
#include "game/gamemodui/bindings/bindingbuildqueue.h"

#include <cstdint>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sfwidget.h"

namespace
{
constexpr const char* kShellPath = "/build_que_shell";
// The index is padded to two digits, so index 0 gives "queue_btn00", the button under which the
// dial path lies.
constexpr const char* kButtonFormat = "/build_que_shell/build_queue/queue_btn%02i";
constexpr const char* kDialPath = "/build_que_shell/build_queue/queue_btn00/producing";

constexpr const char* kLabelHQ = "hq";
constexpr const char* kLabelCommon = "common";
constexpr const char* kLabelCommander = "commander";

// Must stay negative: the press handler takes any negative id as nothing to cancel.
constexpr int32_t kNoItem = -1;

uint32_t GameType()
{
    return ModMatchRules::Instance().GetGameType();
}

Dictionary::Key KeyOf(const char* path)
{
    return Dictionary::Instance().GetKey(path);
}

// The item id a button keeps in its user value.
void StoreItemId(SFWidget& widget, int32_t itemId)
{
    // The id itself is packed into the pointer value; it is not an address and must never be
    // dereferenced. Going through intptr_t keeps the sign, so -1 comes back as -1.
    widget.SetUserPointer(reinterpret_cast<void*>(static_cast<intptr_t>(itemId)));
}

// A null user value reads as id 0, which passes for a real item, so an empty button has to hold
// kNoItem explicitly.
int32_t StoredItemId(const SFWidget& widget)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(widget.GetUserPointer()));
}

// One living, spawned member is enough. Ids that the world no longer resolves are skipped.
bool SquadHasLiveSpawnedMember(const Squad& squad, const World* world)
{
    if (world == nullptr)
    {
        return false;
    }
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world->GetEntityFromID(id);
        if (member != nullptr && member->IsAliveAndSpawned())
        {
            return true;
        }
    }
    return false;
}

// Unlike the check above, this does not ask whether the member is alive and spawned; a hero counts
// as long as the world still finds its id and its blueprint has type data.
bool SquadHasHeroMember(const Squad& squad, const World* world)
{
    if (world == nullptr)
    {
        return false;
    }
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world->GetEntityFromID(id);
        const TypeExtInfo* type =
            member != nullptr ? GetTypeExtInfoOrNull(member->GetBlueprint()) : nullptr;
        if (type != nullptr && type->HasUnitType("hero"))
        {
            return true;
        }
    }
    return false;
}

// The look of the queue for its owner.
const char* ShellLabelOf(const Entity* entity, const Squad* squad, const World* world)
{
    if (entity != nullptr)
    {
        const TypeExtInfo* type = GetTypeExtInfoOrNull(entity->GetBlueprint());
        // An HQ that is not alive and spawned gets the common look, as does an entity without type
        // data.
        return entity->IsAliveAndSpawned() && type != nullptr && type->IsHQ() ? kLabelHQ
                                                                              : kLabelCommon;
    }
    if (squad != nullptr)
    {
        // The game type is tested as a bit mask. In campaign types even a squad with a hero keeps
        // the common look.
        if ((GameType() & ModSetup::kCampaignTypes) != 0)
        {
            return kLabelCommon;
        }
        return SquadHasHeroMember(*squad, world) ? kLabelCommander : kLabelCommon;
    }
    return kLabelCommander;
}

// The blueprint when it is of the group type its bags are read for, else null (an item of one
// kind never names a blueprint of another type in the game's data).
const PropertyBagGroup* OfType(const PropertyBagGroup* blueprint, int32_t groupType)
{
    return blueprint != nullptr && blueprint->GetType() == groupType ? blueprint : nullptr;
}

using ItemLook = ProductionItemLook;

void LookOfSquadUI(const SquadUIExtInfo* ui, ItemLook& look)
{
    // Set before the null check on purpose of the result: a squad without UI data still yields a
    // valid, blank look, which makes FillButton overwrite the image and texts of the item shown
    // before.
    look.set = true;
    if (ui == nullptr)
    {
        return;
    }
    // Without an icon name the icon stays empty instead of becoming a bare folder path.
    if (!ui->iconName.empty())
    {
        look.icon = ui->textureFolder + "icon_squads/" + ui->iconName;
    }
    // The look points into the UI data and copies no text, so it must not outlive that data.
    look.title = &ui->squadName;
    look.text = &ui->ui.briefText;
}

ItemLook LookOfItem(const ProductionItem& item, const Squad* ownerSquad)
{
    ItemLook look;
    switch (item.GetKind())
    {
        case ProductionItem::PITEM_Upgrade:
        case ProductionItem::PITEM_SquadUpgrade:
        {
            look.set = true;
            if (const UpgradeBag* bag =
                    GetUpgradeBagOrNull(OfType(item.GetBlueprint(), BGT_Upgrade)))
            {
                look.icon = bag->iconFilePath;
                look.title = &bag->ui.screenName;
                look.text = &bag->ui.briefText;
            }
            break;
        }
        case ProductionItem::PITEM_Spawn:
            LookOfSquadUI(GetSquadUIExtInfoOrNull(OfType(item.GetBlueprint(), BGT_Squad)), look);
            break;
        case ProductionItem::PITEM_SquadReinforce:
            // A reinforcement takes its look from the squad that owns the queue, not from the
            // item's blueprint.
            LookOfSquadUI(GetSquadUIExtInfo(ownerSquad), look);
            break;
        case ProductionItem::PITEM_PlayerUpgrade:
            // The look stays unset, so FillButton leaves the button's image and first two texts
            // alone.
            break;
    }
    return look;
}

const char16_t* TextOf(const LocString* text)
{
    return text != nullptr ? text->c_str() : u"";
}
}  // namespace

ProductionItemLook GetProductionItemLook(const ProductionItem& item, const Squad* ownerSquad)
{
    return LookOfItem(item, ownerSquad);
}

// ---------------------------------------------------------------------------------------------
// Shared helpers

ConstOwnerPointer GetSelectionProductionOwner(const BindingUpdateContext& context)
{
    // A selected entity wins over any squads, and of the squads only the first counts. Update and
    // the press handler repeat this order, so all three must change together.
    if (const Entity* entity = context.GetSelectedEntity())
    {
        return ConstOwnerPointer(entity);
    }
    const SquadGroupTemp& squads = context.GetActiveSquads();
    if (!squads.empty() && squads[0] != nullptr)
    {
        return ConstOwnerPointer(squads[0]);
    }
    return ConstOwnerPointer();
}

// ---------------------------------------------------------------------------------------------
// BindingBuildQueue

BindingBuildQueue::BindingBuildQueue(BindingHost* host) : Binding(host)
{
    SetPanelSlot(SelectionPanel::kPanelSlot);
}

bool BindingBuildQueue::IsActive(const BindingUpdateContext& context)
{
    if ((GameType() & ModSetup::kSurvivalTypes) != 0 || !context.CanOrder())
    {
        return false;
    }
    // Without an entity exactly one squad is required: zero or two active squads give no queue.
    // With an entity the number of squads does not matter.
    if (context.GetSelectedEntity() == nullptr && context.GetActiveSquads().size() != 1)
    {
        return false;
    }
    const ConstOwnerPointer owner = GetSelectionProductionOwner(context);
    return owner.GetKind() != ConstOwnerPointer::OP_None &&
           GetOwnerProductionQueue(owner) != nullptr;
}

bool BindingBuildQueue::Bind()
{
    // Freshly bound widgets have received nothing yet, so the first Update must send label and
    // tooltips again.
    ResetSent();
    if (FindWidget(KeyOf(kShellPath), m_shell))
    {
        m_shell->SetVisible(false);
    }
    for (size_t i = 0; i < kButtonCount; ++i)
    {
        // The formatted path needs 41 bytes with a two-digit index: 38 fixed characters, 2 digits
        // and the terminator.
        char path[64];
        std::snprintf(path, sizeof(path), kButtonFormat, static_cast<int>(i));
        if (!FindButton(KeyOf(path), m_buttons[i]))
        {
            // A missing button leaves a gap that the other methods test for; binding still
            // succeeds.
            continue;
        }
        m_buttons[i]->SetPressDelegate(
            SFWidget::Press_Release,
            fastdelegate::MakeDelegate(this, &BindingBuildQueue::OnQueueButtonReleased));
        StoreItemId(*m_buttons[i], kNoItem);
        m_buttons[i]->SetVisible(false);
    }
    FindWidgetAs(KeyOf(kDialPath), m_producingDial);
    return true;
}

void BindingBuildQueue::Unbind()
{
    ReleaseWidget(m_shell);
    for (SFButton*& button : m_buttons)
    {
        ReleaseWidget(button);
    }
    ReleaseWidget(m_producingDial);
    ResetSent();
    Binding::Unbind();
}

void BindingBuildQueue::Update(const BindingUpdateContext& context)
{
    const ConstOwnerPointer owner = GetSelectionProductionOwner(context);
    const Entity* entity = context.GetSelectedEntity();
    // The owner is a squad only when the helper found a first squad that is not null, so indexing
    // the list here is valid.
    const Squad* squad = entity == nullptr && owner.GetKind() == ConstOwnerPointer::OP_Squad
                             ? context.GetActiveSquads()[0]
                             : nullptr;
    const World* world = context.GetWorld();
    PlayShellLabel(ShellLabelOf(entity, squad, world));

    bool shellShown = false;
    size_t filled = 0;
    const bool alive = entity != nullptr  ? entity->IsAliveAndSpawned()
                       : squad != nullptr ? SquadHasLiveSpawnedMember(*squad, world)
                                          : false;
    CommandIssueProxy* proxy = context.GetProxy();
    if (alive && proxy != nullptr)
    {
        CommandIssueProxy::PredictedQueue items;
        proxy->GetPredictedProductionQueue(owner, items);
        const ProductionOwner producer = ProductionOwner::Of(owner);
        for (const ProductionQueueEntry& entry : items)
        {
            // Items beyond the last button are not shown.
            if (filled == kButtonCount)
            {
                break;
            }
            if (entry.item == nullptr)
            {
                continue;  // nothing to show (a pending order whose item the queue lost)
            }
            // Only entries with an item take a slot, so the row has no holes: item, empty, item
            // fill buttons 0 and 1. The slot is used up even when its button was not found, which
            // keeps later items in their places.
            const size_t index = filled++;
            if (SFButton* button = m_buttons[index])
            {
                FillButton(index, *button, entry, producer, squad, context.CanOrder());
            }
            // The dial follows the first shown item only.
            if (index == 0 && m_producingDial != nullptr)
            {
                m_producingDial->SetVisible(true);
                m_producingDial->SetProgress(entry.GetProgress());
            }
            shellShown = true;
        }
    }

    // Clearing the id matters as much as hiding: a press handled after the item has gone then
    // finds kNoItem and cancels nothing. When the owner is dead or there is no proxy, filled is 0
    // and this empties the whole row.
    for (size_t i = filled; i < kButtonCount; ++i)
    {
        if (m_buttons[i] != nullptr)
        {
            m_buttons[i]->SetVisible(false);
            StoreItemId(*m_buttons[i], kNoItem);
        }
    }
    if (m_shell != nullptr)
    {
        m_shell->SetVisible(shellShown);
    }
}

void BindingBuildQueue::FillButton(size_t index, SFButton& button,
                                   const ProductionQueueEntry& entry,
                                   const ProductionOwner& producer, const Squad* ownerSquad,
                                   bool enabled)
{
    const ProductionItem& item = *entry.item;
    const ItemLook look = GetProductionItemLook(item, ownerSquad);
    ResourceAmount costs = item.GetCost(producer);
    // The tooltip's population figure is the item's personnel cost, which replaces whatever popcap
    // the general cost carried.
    costs.popcap = static_cast<float>(item.GetPopulationCost(producer).personnel);

    button.SetVisible(true);
    if (look.set)
    {
        button.SetStateImage(SFButton::State_Up, look.icon.c_str());
    }
    StoreItemId(button, entry.itemId);
    button.SetEnabled(enabled);

    // This is the button's own tooltip, edited in place; SendTooltip reads the values back from
    // it, so it has to run after all the setters.
    SFTooltipInfo& tooltip = button.GetTooltip();
    if (look.set)
    {
        tooltip.SetText1(TextOf(look.title));
        tooltip.SetText2(TextOf(look.text));
    }
    tooltip.SetText3(Localizer::GetString(kTooltipExtraText).c_str());
    tooltip.SetCosts(costs.requisition, costs.power, costs.popcap, costs.grakka);
    // The cast cuts off any fraction: 12.9 would show as 12.
    tooltip.SetNumber(static_cast<int32_t>(item.GetEnergyCost(producer)));
    SendTooltip(index);
}

void BindingBuildQueue::OnWidgetPressed(const BindingUpdateContext& context, int32_t argument)
{
    // The negative test comes first because -1 cast to size_t would become a huge index.
    if (argument < 0 || static_cast<size_t>(argument) >= kButtonCount)
    {
        return;
    }
    // The id is read when the press is handled, so the order names the item that the button holds
    // at this moment.
    const int32_t itemId = GetButtonItemId(static_cast<size_t>(argument));
    CommandIssueProxy* proxy = context.GetProxy();
    if (itemId < 0 || proxy == nullptr)
    {
        return;
    }
    const ConstOwnerPointer owner = GetSelectionProductionOwner(context);
    if (const Entity* entity = context.GetSelectedEntity())
    {
        proxy->IssueCancelEntityProduction(*entity, itemId);
    }
    else if (owner.GetKind() == ConstOwnerPointer::OP_Squad)
    {
        proxy->IssueCancelSquadProduction(*context.GetActiveSquads()[0], itemId);
    }
}

SFButton* BindingBuildQueue::GetButton(size_t index) const
{
    return index < kButtonCount ? m_buttons[index] : nullptr;
}

int32_t BindingBuildQueue::GetButtonItemId(size_t index) const
{
    const SFButton* button = GetButton(index);
    return button != nullptr ? StoredItemId(*button) : kNoItem;
}

void BindingBuildQueue::OnQueueButtonReleased(SFWidget* widget, const char* argument)
{
    for (size_t i = 0; i < kButtonCount; ++i)
    {
        // The delegate delivers only the widget, so the slot is found by comparing pointers. The
        // null test keeps an unbound slot from matching a null widget.
        if (m_buttons[i] != nullptr && m_buttons[i] == widget)
        {
            QueueWidgetPressEndingTargeting(*this, widget, argument, static_cast<int32_t>(i));
            return;
        }
    }
}

void BindingBuildQueue::PlayShellLabel(const char* label)
{
    // Without a shell the label is not recorded either, so it does not count as sent.
    if (m_shell == nullptr || m_shellLabel == label)
    {
        return;
    }
    m_shellLabel = label;
    m_shell->SetFrameLabel(label, false);
}

void BindingBuildQueue::SendTooltip(size_t index)
{
    SFButton* button = m_buttons[index];
    const SFTooltipInfo& tooltip = button->GetTooltip();
    SentTooltip& sent = m_sentTooltips[index];
    const std::array<float, 4> costs = {tooltip.GetCost(0), tooltip.GetCost(1), tooltip.GetCost(2),
                                        tooltip.GetCost(3)};
    // The sent flag is needed besides the values: a first tooltip with empty texts and zero costs
    // could equal the blank record and would never go out. Texts 3 and 4 are not compared, so a
    // change in them alone sends nothing. The caller guarantees that the slot has a button.
    if (sent.sent && sent.title == tooltip.GetText1().GetText() &&
        sent.text == tooltip.GetText2().GetText() && sent.costs == costs &&
        sent.number == tooltip.GetNumber())
    {
        return;
    }
    sent.sent = true;
    sent.title = tooltip.GetText1().GetText();
    sent.text = tooltip.GetText2().GetText();
    sent.costs = costs;
    sent.number = tooltip.GetNumber();
    button->SetTooltipInfo(kTooltipKind, tooltip.GetText1().c_str(), tooltip.GetText2().c_str(),
                           tooltip.GetText3().c_str(), tooltip.GetText4().c_str());
}

void BindingBuildQueue::ResetSent()
{
    m_shellLabel.clear();
    // Clears every sent flag, which forces the next tooltip of each slot through.
    m_sentTooltips = {};
}
