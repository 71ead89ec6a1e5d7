/*
 * Runs the reinforce button, its queue counter and the squad-size texts for one selected squad.
 * Update works out whether the squad may reinforce and keeps the answer in m_canReinforce and the
 * blueprint in the button's user pointer. A press is queued on the host, and OnWidgetPressed later
 * issues the order from those stored values; Execute enters at the same point. A right click takes
 * another way, through OnInput, and toggles automatic reinforcement for the first squad of the
 * selection.
 */
#include "game/gamemodui/bindings/bindingreinforcement.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/extensions/squadproductionqueueext.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/squadreinforceextinfo.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemodui/automaticorders.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/productionblockedtext.h"
#include "game/gamemodui/uigroupconversions.h"
#include "game/gamemodui/uisquad.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfprogressdial.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The first reinforcement the squad's own production queue offers; null when none.
const ProductionItem* FirstReinforceOption(const Squad& squad)
{
    const SquadProductionQueueExt* queue = FindSquadProductionQueueExt(&squad);
    if (queue == nullptr)
    {
        return nullptr;
    }
    const ProductionQueue::ItemList& options =
        queue->GetProducible(ProductionItem::PITEM_SquadReinforce);
    // The queue keeps ownership of the item; callers here use the pointer within one call and
    // store at most its blueprint.
    return options.empty() ? nullptr : options.front().get();
}

bool IsReinforcement(const ProductionQueueEntry& entry)
{
    // An entry may carry no item, so that is tested before its kind is read.
    return entry.item != nullptr && entry.item->GetKind() == ProductionItem::PITEM_SquadReinforce;
}

bool HasLiveSpawnedMember(const Squad& squad, const World* world)
{
    // One live member is enough; ids that lead to no live entity are passed over.
    return std::any_of(squad.GetMemberIDs().begin(), squad.GetMemberIDs().end(),
                       [world](uint32_t id) { return GetLiveEntityById(id, world) != nullptr; });
}

std::u16string NumberText(int32_t value)
{
    // Room for the longest value: -2147483648 has 11 characters, three group separators make 14,
    // and the terminator 15. A failed conversion yields an empty string.
    char16_t buffer[16] = {};
    if (!Localizer::ConvertNumber2Localized(value, buffer, std::size(buffer)))
    {
        return {};
    }
    return buffer;
}

void Show(SFWidget* widget, bool visible)
{
    // Takes null so that callers can pass widgets the panel does not have.
    if (widget != nullptr)
    {
        widget->SetVisible(visible);
    }
}

// A float truncated toward zero; NaN and values beyond the range of a count give 0.
int32_t Truncated(float value)
{
    // The bound lies below the int32_t maximum of 2147483647, which keeps the cast defined. 3.9
    // gives 3 and -3.9 gives -3; NaN fails the comparison and so takes the 0 branch.
    return std::fabs(value) < 2.0e9f ? static_cast<int32_t>(value) : 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The in-game UI's parts

AutomaticOrders* AutoReinforceSource::GetAutomaticOrders() const
{
    ModUI* ui = ModUI::Instance();
    return ui != nullptr ? &ui->GetAutomaticOrders() : nullptr;
}

uint32_t AutoReinforceSource::GetFirstSelectedSquadID() const
{
    const ModUI* ui = ModUI::Instance();
    const NewSelectionCL* selection = ui != nullptr ? ui->GetSelection() : nullptr;
    if (selection == nullptr)
    {
        return Squad::InvalidID;
    }
    // Reads the UI's selection, not the active squads of an update context, and skips null
    // entries. InvalidID tells the caller that nothing was found.
    for (const UISquad* squad : selection->GetSelectedUISquads())
    {
        if (squad != nullptr)
        {
            return squad->GetID();
        }
    }
    return Squad::InvalidID;
}

AutoReinforceSource& AutoReinforceSource::Default()
{
    // Created on the first call and shared by all bindings that have no source of their own.
    static AutoReinforceSource source;
    return source;
}

// ---------------------------------------------------------------------------------------------
// Shared rules

bool IsReinforcementBindingActive(const BindingUpdateContext& context)
{
    const ModPlayer* player = context.GetLocalPlayer();
    if (HUDQueries::IsSetupSurvivalGame() || player == nullptr || HUDQueries::IsWatchingReplay() ||
        context.GetSelectedEntity() != nullptr)
    {
        return false;
    }
    const SquadGroupTemp& squads = context.GetActiveSquads();
    // all_of is true for an empty range, so the emptiness test is what stops an empty selection
    // from counting as controlled.
    const bool controls =
        !squads.empty() &&
        std::all_of(squads.begin(), squads.end(),
                    [player](const Squad* squad) { return player->CanControlSquad(squad, true); });
    // Either right is enough to show the binding: general command, or control over every active
    // squad. OnWidgetPressed is stricter and insists on CanCommand.
    if (!context.CanCommand() && !controls)
    {
        return false;
    }
    // From here on there is exactly one squad with at least one member, which makes squads[0]
    // valid below.
    if (squads.size() != 1 || squads[0]->GetMemberCount() == 0)
    {
        return false;
    }
    const Squad& squad = *squads[0];
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    const SquadReinforceExtInfo* reinforce =
        blueprint != nullptr ? QuerySquadReinforceExtInfo(*blueprint) : nullptr;
    // The blueprint must allow reinforcement at all. In a campaign game a squad that reinforces by
    // itself gets no button, while in other games the flag is not looked at.
    if (reinforce == nullptr || (HUDQueries::IsSetupCampaignGame() && reinforce->autoReinforce))
    {
        return false;
    }
    return FirstReinforceOption(squad) != nullptr;
}

bool ToggleAutomaticReinforcement(const AutoReinforceSource& source, const World* world)
{
    const uint32_t squadID = source.GetFirstSelectedSquadID();
    AutomaticOrders* orders = source.GetAutomaticOrders();
    // The squad must still exist in the world, as the selection may name one that is gone. OnInput
    // returns this result as its own, so true means that a mark was really toggled.
    if (squadID == Squad::InvalidID || GetSquadById(squadID, world) == nullptr || orders == nullptr)
    {
        return false;
    }
    orders->ToggleSquad(squadID);
    return true;
}

// Judges one entry of the list, but needs the whole list because the entry after it can change the
// verdict. `index` must be below the size of `reasons`.
bool IsBlockingReinforceReason(std::span<const int32_t> reasons, size_t index)
{
    const int32_t reason = reasons[index];
    // A general "cannot afford" does not count when the very next entry names a reason from
    // PR_NeedRequisition up to, but not including, PR_PopulationCap. That entry is then judged on
    // its own turn by the ranges below.
    if (reason == PR_CannotAfford && index + 1 < reasons.size() &&
        reasons[index + 1] >= PR_NeedRequisition && reasons[index + 1] < PR_PopulationCap)
    {
        return false;
    }
    // Codes 0 to 3 and 8 to 14 block. A code of 5, a negative one or 15 leaves the button enabled.
    return (reason >= 0 && reason <= 3) || (reason >= 8 && reason <= 14);
}

// ---------------------------------------------------------------------------------------------
// BindingReinforcement

BindingReinforcement::BindingReinforcement(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

const AutoReinforceSource& BindingReinforcement::Source() const
{
    return m_source != nullptr ? *m_source : AutoReinforceSource::Default();
}

void BindingReinforcement::RefreshHotkeys()
{
    SetHotkey("reinforce");
    if (m_hotkeyText != nullptr)
    {
        m_hotkeyText->SetText(GetPrimaryHotkey().displayText.c_str());
    }
}

bool BindingReinforcement::IsActive(const BindingUpdateContext& context)
{
    return IsReinforcementBindingActive(context);
}

bool BindingReinforcement::Bind()
{
    // The results of the searches are not tested: Bind succeeds whichever widgets the panel has,
    // and later code checks the pointers before it uses them.
    Dictionary& keys = Dictionary::Instance();
    FindButton(keys.GetKey("/main_panel/reinforce_btn"), m_reinforceButton);
    FindWidget(keys.GetKey("/main_panel/reinforce_overwatch"), m_overwatchMarker);
    FindButton(keys.GetKey("/main_panel/reinforce_queue_btn"), m_queueButton);
    FindText(keys.GetKey("/main_panel/reinforce_queue_btn/count_txt"), m_queueCountText);
    FindWidgetAs(keys.GetKey("/main_panel/reinforce_queue_btn/progress_dial"), m_queueDial);
    FindWidget(keys.GetKey("/main_panel/squad_full"), m_squadFull);
    FindText(keys.GetKey("/main_panel/squad_full/text"), m_squadFullText);
    FindWidget(keys.GetKey("/main_panel/squad_partial"), m_squadPartial);
    FindText(keys.GetKey("/main_panel/squad_partial/text"), m_squadPartialText);
    FindText(keys.GetKey("/main_panel/reinforce_btn/hotkey/hotkey_text"), m_hotkeyText);
    // Both buttons share one handler, which tells them apart by comparing the widget pointer.
    for (SFButton* button : {m_reinforceButton, m_queueButton})
    {
        if (button != nullptr)
        {
            button->SetPressDelegate(
                SFWidget::Press_Press,
                fastdelegate::MakeDelegate(this, &BindingReinforcement::OnButtonPressed));
        }
    }
    Show(m_overwatchMarker, false);
    if (m_queueDial != nullptr)
    {
        m_queueDial->SetProgress(0.0f);
        m_queueDial->SetFrame(0, false);
    }
    // Makes the next update send the tooltip kind again, since the button has just been looked up
    // anew.
    m_tooltipSent = false;
    // Has to follow the search for the hot key text, or the key's name would not be written to it.
    RefreshHotkeys();
    return true;
}

void BindingReinforcement::Unbind()
{
    if (m_reinforceButton != nullptr)
    {
        // Drops the stored blueprint while the pointer still leads to the button, that is, before
        // the release.
        m_reinforceButton->SetUserPointer(nullptr);
    }
    ReleaseWidget(m_reinforceButton);
    ReleaseWidget(m_overwatchMarker);
    ReleaseWidget(m_queueButton);
    ReleaseWidget(m_queueCountText);
    ReleaseWidget(m_queueDial);
    ReleaseWidget(m_squadFull);
    ReleaseWidget(m_squadFullText);
    ReleaseWidget(m_squadPartial);
    ReleaseWidget(m_squadPartialText);
    ReleaseWidget(m_hotkeyText);
    Binding::Unbind();
}

// The blueprint written by the last UpdateReinforceButton; null without a button or when the squad
// had no reinforcement to offer.
const PropertyBagGroup* BindingReinforcement::GetStoredBlueprint() const
{
    return m_reinforceButton != nullptr
               ? static_cast<const PropertyBagGroup*>(m_reinforceButton->GetUserPointer())
               : nullptr;
}

void BindingReinforcement::OnButtonPressed(SFWidget* widget, const char* argument)
{
    if (!IsMovieEvent(widget, argument))
    {
        return;
    }
    BindingHost* host = GetHost();
    if (host == nullptr)
    {
        return;
    }
    // A press on either button ends the targeting of whichever binding was choosing a target.
    if (host->GetTargetingBinding() != nullptr)
    {
        host->SetTargetingBinding(nullptr);
    }
    PlayHUDSound(HUDSounds::kButtonClick);
    // The null test keeps a null widget from matching a queue button that was not found. Any other
    // widget counts as the reinforce button.
    const bool queue = widget != nullptr && widget == m_queueButton;
    // The press is queued because this callback receives no update context, which OnWidgetPressed
    // needs to issue an order.
    host->QueueWidgetPress(this, queue ? kQueuePressed : kReinforcePressed);
}

void BindingReinforcement::Update(const BindingUpdateContext& context)
{
    const SquadGroupTemp& squads = context.GetActiveSquads();
    const Squad* squad = squads.empty() ? nullptr : squads[0];
    // Kept for OnInput, which receives no context of its own.
    m_world = context.GetWorld();
    // Cleared first, so that without a squad or a button a later press cannot act on an old
    // verdict.
    m_canReinforce = false;
    if (m_reinforceButton != nullptr && squad != nullptr)
    {
        UpdateSquadSize(context, *squad);
        UpdateReinforceButton(context, *squad);
    }
    UpdateQueue(context, squad);
    const AutomaticOrders* orders = Source().GetAutomaticOrders();
    Show(m_overwatchMarker,
         squad != nullptr && orders != nullptr && orders->IsSquadMarked(squad->GetID()));
}

void BindingReinforcement::UpdateReinforceButton(const BindingUpdateContext& context,
                                                 const Squad& squad)
{
    // May be null when the option has gone since the activity check; the blueprint is then null
    // too, and a press issues nothing.
    const ProductionItem* item = FirstReinforceOption(squad);
    const PropertyBagGroup* blueprint = item != nullptr ? item->GetBlueprint() : nullptr;
    const ConstOwnerPointer owner(&squad);
    ProductionReasonList reasons;
    // Without a proxy the list stays empty and nothing blocks here, but OnWidgetPressed refuses to
    // act without one.
    if (const CommandIssueProxy* proxy = context.GetProxy())
    {
        proxy->CanProduce(owner, ProductionItem::PITEM_SquadReinforce, blueprint, reasons);
    }
    const std::span<const int32_t> found(reasons.data(), reasons.size());
    bool blocked = false;
    for (size_t i = 0; i < found.size(); ++i)
    {
        // The index is passed along with the list because a reason's effect depends on its
        // successor.
        blocked = blocked || IsBlockingReinforceReason(found, i);
    }
    // Retreat is a separate bar and adds no entry to the reasons, so the requirement text below
    // does not mention it.
    m_canReinforce = !blocked && !IsSquadRetreating(&squad);

    m_reinforceButton->SetVisible(true);
    m_reinforceButton->SetEnabled(m_canReinforce);
    // The user pointer is not const, hence the cast; GetStoredBlueprint hands the blueprint back
    // as const.
    m_reinforceButton->SetUserPointer(const_cast<PropertyBagGroup*>(blueprint));

    SFTooltipInfo& tooltip = m_reinforceButton->GetTooltip();
    tooltip.SetText1(Localizer::GetString(kTooltipTitleId).c_str());
    tooltip.SetText2(Localizer::GetString(kTooltipTextId).c_str());
    tooltip.SetText3(Localizer::GetString(kTooltipExtraTextId).c_str());
    if (item != nullptr)
    {
        const ProductionOwner producer = ProductionOwner::Of(owner);
        const ResourceAmount cost = item->GetCost(producer);
        tooltip.SetCosts(cost.requisition, cost.power, cost.popcap, cost.grakka);
        // The energy cost is cut, not rounded: 7.9 shows as 7.
        tooltip.SetNumber(Truncated(item->GetEnergyCost(producer)));
        tooltip.SetTime(TicksToSeconds()(item->GetBuildTime(producer)));
        LocString requirements;
        // Gets all the reasons found, including those that do not disable the button.
        GetProductionBlockedText(requirements, *item, found, owner);
        tooltip.SetText4(requirements.c_str());
    }
    if (!m_tooltipSent)
    {
        m_reinforceButton->SetTooltipNumber(kTooltipKind);
        m_tooltipSent = true;
    }
}

// Counts the members present and the most the squad can hold. With a limit of 5 for one kind, 3
// such members and 1 member outside the loadout, `present` is 3 + 1 = 4 and `maximum` is 5 + 1 =
// 6. Both are set afresh, so the caller's old values do not matter.
void CountSquadFill(const World* world, const Squad& squad, int32_t& present, int32_t& maximum)
{
    const SquadLoadout loadout = BlueprintAccess::Instance().GetSquadLoadout(squad.GetBlueprint());
    const SquadController* controller = squad.GetController();
    const SquadLoadoutExt* loadoutExt =
        controller != nullptr
            ? ExtensionCast<const SquadLoadoutExt*>(controller->QI(SEXTID_Loadout))
            : nullptr;

    std::vector<const PropertyBagGroup*> memberBlueprints;
    for (const uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = world != nullptr ? world->GetEntityFromID(id) : nullptr;
        // An id without an entity still adds a null entry, so that the member is not lost from the
        // count.
        memberBlueprints.push_back(member != nullptr ? member->GetBlueprint() : nullptr);
    }
    present = 0;
    maximum = 0;
    for (size_t i = 0; i < loadout.size(); ++i)
    {
        const int32_t have = static_cast<int32_t>(std::count(
            memberBlueprints.begin(), memberBlueprints.end(), loadout[i].entityBlueprint));
        // Without the loadout extension the limit is 0, so the maximum equals the members present
        // and the squad reads as full.
        const int32_t limit = loadoutExt != nullptr ? loadoutExt->GetLoadoutLimit(i) : 0;
        present += have;
        // Taking the larger value keeps `present` from exceeding `maximum`: 6 members against a
        // limit of 5 add 6 to both.
        maximum += std::max(limit, have);
    }
    // Members that match no loadout entry raise both numbers by one, so they never make a squad
    // look short of members.
    for (const PropertyBagGroup* blueprint : memberBlueprints)
    {
        const bool matches = std::any_of(loadout.begin(), loadout.end(),
                                         [blueprint](const SquadLoadoutEntry& entry)
                                         { return entry.entityBlueprint == blueprint; });
        if (!matches)
        {
            ++present;
            ++maximum;
        }
    }
}

void BindingReinforcement::UpdateSquadSize(const BindingUpdateContext& context, const Squad& squad)
{
    int32_t present = 0;
    int32_t maximum = 0;
    CountSquadFill(context.GetWorld(), squad, present, maximum);

    // CountSquadFill never returns more present than the maximum, so a squad that is not partial
    // has equal numbers: 4 and 6 show the partial pair, 5 and 5 the full one.
    const bool partial = present < maximum;
    LocString text;
    Localizer::FormatText(text, kSquadSizeTextId, NumberText(present),
                          NumberText(partial ? maximum : present));
    Show(m_squadPartial, partial);
    Show(m_squadPartialText, partial);
    Show(m_squadFull, !partial);
    Show(m_squadFullText, !partial);
    // Just the text that is on show gets the new numbers; the hidden one keeps its old string
    // until its turn comes.
    if (SFText* shown = partial ? m_squadPartialText : m_squadFullText)
    {
        shown->SetText(text.c_str());
    }
}

void BindingReinforcement::UpdateQueue(const BindingUpdateContext& context, const Squad* squad)
{
    if (squad == nullptr)
    {
        Show(m_queueCountText, false);
        return;
    }
    CommandIssueProxy::PredictedQueue items;
    const ConstOwnerPointer owner(squad);
    // Without a proxy `items` stays empty and is handled like an empty queue.
    if (const CommandIssueProxy* proxy = context.GetProxy())
    {
        proxy->GetPredictedProductionQueue(owner, items);
    }
    // Other production in the same queue is left out: two reinforcements and one other item count
    // as 2.
    const auto count =
        static_cast<int32_t>(std::count_if(items.begin(), items.end(), IsReinforcement));
    if (count > 0)
    {
        if (m_queueCountText != nullptr)
        {
            m_queueCountText->SetText(NumberText(count).c_str());
            m_queueCountText->SetVisible(true);
        }
        if (m_queueButton != nullptr)
        {
            // The queue button cancels reinforcements, so it is enabled just while at least one is
            // waiting or running.
            m_queueButton->SetEnabled(true);
        }
    }
    else
    {
        Show(m_queueCountText, false);
        if (m_queueButton != nullptr)
        {
            m_queueButton->SetEnabled(false);
        }
        if (m_queueDial != nullptr)
        {
            m_queueDial->SetProgress(0.0f);
            m_queueDial->SetFrame(0, false);
        }
    }
    // The dial follows the front entry alone, and just while the squad has a live member. If
    // another item is in front with a reinforcement behind it, the count shows 1 but the dial is
    // not advanced.
    if (m_queueDial != nullptr && HasLiveSpawnedMember(*squad, context.GetWorld()) &&
        !items.empty() && IsReinforcement(items.front()))
    {
        m_queueDial->SetVisible(true);
        m_queueDial->SetProgress(items.front().GetProgress());
    }
}

void BindingReinforcement::Execute(const BindingUpdateContext& context)
{
    // The hot key passes through the same checks as a click on the button.
    OnWidgetPressed(context, kReinforcePressed);
}

void BindingReinforcement::OnWidgetPressed(const BindingUpdateContext& context, int32_t argument)
{
    const SquadGroupTemp& squads = context.GetActiveSquads();
    CommandIssueProxy* proxy = context.GetProxy();
    // Tested again here because the press was queued and the situation may have changed since; the
    // emptiness test also guards squads[0] below.
    if (HUDQueries::IsWatchingReplay() || !context.CanCommand() || squads.empty() ||
        proxy == nullptr)
    {
        return;
    }
    const Squad& squad = *squads[0];
    if (argument == kReinforcePressed)
    {
        const PropertyBagGroup* blueprint = GetStoredBlueprint();
        // Relies on the verdict and blueprint of the last update, so the order matches what the
        // button showed.
        if (m_canReinforce && blueprint != nullptr)
        {
            proxy->IssueReinforce(squad, blueprint);
        }
        return;
    }
    if (argument == kQueuePressed)
    {
        CommandIssueProxy::PredictedQueue items;
        proxy->GetPredictedProductionQueue(ConstOwnerPointer(&squad), items);
        // Searches from the back, so the reinforcement queued last is cancelled first. With a
        // reinforcement, another item and a second reinforcement in the queue, the second one goes
        // and the first keeps its progress.
        const auto last = std::find_if(items.rbegin(), items.rend(), IsReinforcement);
        if (last != items.rend())
        {
            proxy->IssueCancelSquadProduction(squad, last->itemId);
        }
    }
}

// Handles the release of the right mouse button over the reinforce button and returns false for
// other events. The squad is looked up in the world stored by the last Update.
bool BindingReinforcement::OnInput(const Plat::InputEvent* event)
{
    if (event == nullptr || m_reinforceButton == nullptr ||
        event->type != Plat::InputEvent_KeyRelease || event->key != Plat::Key_MouseRight ||
        !m_reinforceButton->GetMouseOver())
    {
        return false;
    }
    return ToggleAutomaticReinforcement(Source(), m_world);
}
