/*
 * Offers one upgrade for the current selection and orders it on a press. The button remembers the
 * kind and blueprint of the item it was made from, and each call finds the owner again through
 * SelectionOwner, so a changed selection needs no rebinding here. CanProduce fills a list of
 * reasons which the methods read differently: IsActive hides on a few, Update disables on more,
 * and Execute reports them when the order is refused. Bind must find the widgets before Update can
 * show anything.
 */
#include "game/gamemodui/bindings/bindingupgradebutton.h"

#include <algorithm>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/prerequisites/requirementtexts.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueueentry.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/gamemodui/hintpointmanager.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

namespace
{
// The tooltip layout of an upgrade button.
constexpr int32_t kTooltipMode = 2;
// The grid-key types of the two modes: a row of the upgrade keys, a cell of the hero grid.
constexpr int32_t kUpgradeKeyType = 1;
constexpr int32_t kHeroUpgradeKeyType = 2;
// Upgrade-mode buttons sit three to a grid row.
constexpr int32_t kButtonsPerRow = 3;

bool HasReason(const ProductionReasonList& reasons, int32_t reason)
{
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}
}  // namespace

const UpgradeBag* FindUpgradeData(const PropertyBagGroup* blueprint)
{
    // The type test protects the cast below: only a group of the upgrade type is searched for the
    // upgrade bag. Null is the answer for everything else, and callers have to handle it.
    if (blueprint == nullptr || blueprint->GetType() != UpgradeBag::kGroupType)
    {
        return nullptr;
    }
    return static_cast<const UpgradeBag*>(
        blueprint->FindBag(UpgradeBag::kKey, UpgradeBag::kGroupType, false));
}

// Copies what it needs from the item and keeps no pointer to it; FindItem looks the live item up
// again when costs are wanted. Without UI info the texts and the hotkey name stay empty.
BindingUpgradeButton::BindingUpgradeButton(int32_t slot, BindingHost* host, const char* format,
                                           const ProductionItem& item, int32_t mode)
    : BindingCommandButton(slot, host, format),
      m_kind(item.GetKind()),
      m_blueprint(item.GetBlueprint()),
      m_mode(mode)
{
    SetPanelSlot(0);
    if (const UIInfoData* ui = item.GetUIInfo())
    {
        m_hotkeyName = ui->hotkeyName;
        m_screenName = ui->screenName;
        m_briefText = ui->briefText;
        m_helpText = ui->helpText;
    }
}

const char* BindingUpgradeButton::GetHotkeyName() const
{
    const ModInputBinder* binder = GetHost() != nullptr ? GetHost()->GetInputBinder() : nullptr;
    // Grid keys, when switched on, take precedence over the upgrade's own hotkey, and the key then
    // depends on the slot and mode alone.
    if (binder != nullptr && binder->GetGridKeys())
    {
        switch (m_mode)
        {
            case kUpgradeMode:
                // Integer division turns the slot into a row: slots 0 to 2 give row 0, and slot 4
                // gives 4 / 3 = 1. Hero mode below passes the slot unchanged.
                return ModInputBinder::GetGridKeyName(GetSlot() / kButtonsPerRow, kUpgradeKeyType,
                                                      kUpgradeKeyType);
            case kHeroWargearMode:
                return ModInputBinder::GetGridKeyName(GetSlot(), kHeroUpgradeKeyType,
                                                      kHeroUpgradeKeyType);
            default:
                return nullptr;
        }
    }
    // No hotkey is reported as null, not as an empty string. The pointer belongs to m_hotkeyName
    // and is valid only while that string is unchanged.
    return m_hotkeyName.empty() ? nullptr : m_hotkeyName.c_str();
}

ConstOwnerPointer BindingUpgradeButton::SelectionOwner(const BindingUpdateContext& context)
{
    // A squad held in a building with the building selected gives the building: the entity
    // comes first either way.
    if (const Entity* entity = context.GetSelectedEntity())
    {
        return ConstOwnerPointer(entity);
    }
    // No squad, or more than one, gives an owner of kind OP_None. Callers must test for that
    // before using it.
    const SquadGroupTemp& squads = context.GetActiveSquads();
    return squads.size() == 1 ? ConstOwnerPointer(static_cast<const Squad*>(squads[0]))
                              : ConstOwnerPointer();
}

bool BindingUpgradeButton::HasBlockingReason(const ProductionReasonList& reasons)
{
    // A single listed reason is enough to block. A reason that is not listed leaves the button
    // enabled, so a press can still reach Execute and have the failure reported.
    for (const int32_t reason : reasons)
    {
        switch (reason)
        {
            case PR_NotProducible:
            case PR_UsageRequirements:
            case PR_DisplayRequirements:
            case PR_PopulationCap:
            case PR_MaxCount:
            case PR_LimitReached:
            case PR_NotAvailable:
            case PR_NoValidOwner:
                return true;
            default:
                break;
        }
    }
    return false;
}

bool BindingUpgradeButton::IsMadeFor(const ProductionItem& item) const
{
    // Blueprints are compared by address, so both sides must refer to the same blueprint object.
    return item.GetKind() == m_kind && item.GetBlueprint() == m_blueprint;
}

const ProductionItem* BindingUpgradeButton::FindItem(const ConstOwnerPointer& owner) const
{
    const ProductionQueue* queue =
        owner.GetKind() != ConstOwnerPointer::OP_None ? GetOwnerProductionQueue(owner) : nullptr;
    // The range check has to come before the cast to Kind below, since m_kind is a plain integer.
    // An owner without a queue ends here as well.
    if (queue == nullptr || m_kind < 0 || m_kind >= ProductionItem::kKindCount)
    {
        return nullptr;
    }
    for (const std::unique_ptr<ProductionItem>& item :
         queue->GetProducible(static_cast<ProductionItem::Kind>(m_kind)))
    {
        if (item != nullptr && IsMadeFor(*item))
        {
            // The queue keeps ownership of the item, so the result is for immediate use and should
            // not be stored.
            return item.get();
        }
    }
    return nullptr;
}

bool BindingUpgradeButton::IsQueued(const BindingUpdateContext& context,
                                    const ConstOwnerPointer& owner) const
{
    const CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr || m_blueprint == nullptr)
    {
        return false;
    }
    // Searches the proxy's predicted queue. Only the blueprint is compared, and entries without an
    // item are skipped.
    CommandIssueProxy::PredictedQueue entries;
    proxy->GetPredictedProductionQueue(owner, entries);
    return std::any_of(
        entries.begin(), entries.end(),
        [this](const ProductionQueueEntry& entry)
        { return entry.item != nullptr && entry.item->GetBlueprint() == m_blueprint; });
}

bool BindingUpgradeButton::IsActive(const BindingUpdateContext& context)
{
    // Another player's single owner still shows its offers (the wargear panel shows an enemy
    // hero's shop); such a button stays disabled and orders nothing.
    const ConstOwnerPointer owner = SelectionOwner(context);
    // Without a blueprint or a single owner there is nothing to offer, and the calls below need
    // both.
    if (m_blueprint == nullptr || owner.GetKind() == ConstOwnerPointer::OP_None)
    {
        return false;
    }
    // An order already given stays visible whatever the check now says.
    if (IsQueued(context, owner))
    {
        return true;
    }
    const UpgradeBag* data = FindUpgradeData(m_blueprint);
    if (data == nullptr || data->multiplayerUsage == UpgradeBag::MU_None)
    {
        return false;
    }
    const CommandIssueProxy* proxy = context.GetProxy();
    if (proxy == nullptr)
    {
        return false;
    }
    ProductionReasonList reasons;
    // The return value is not used, because being unable to produce does not by itself hide the
    // button. With PR_PopulationCap alone the binding stays active and Update disables the button;
    // PR_DisplayRequirements or PR_LimitReached makes it inactive.
    proxy->CanProduce(owner, m_kind, m_blueprint, reasons);
    return !HasReason(reasons, PR_DisplayRequirements) && !HasReason(reasons, PR_LimitReached);
}

bool BindingUpgradeButton::Bind()
{
    const UpgradeBag* data = FindUpgradeData(m_blueprint);
    // An upgrade without data still gets its button, with an empty icon path.
    SetupButton(data != nullptr ? data->iconFilePath.c_str() : "");
    // The base keeps its purchased part to itself; the mark is found here as well (the same
    // widget, bound to this binding once, released with the base's parts).
    m_purchasedClip = nullptr;
    // The mark's path is built from the button's clip path, so it is looked up only after
    // SetupButton has produced a button. Otherwise the pointer stays null.
    if (GetButton() != nullptr)
    {
        FindWidget(Dictionary::Instance().GetKey((GetClipPath() + "/purchased").c_str()),
                   m_purchasedClip);
    }
    RefreshHotkeys();
    return true;
}

void BindingUpgradeButton::Unbind()
{
    m_purchasedClip = nullptr;  // released with the base's parts
    m_purchased = false;
    // Comes last, so the pointer to the mark is already dropped when the base releases its parts.
    BindingCommandButton::Unbind();
}

void BindingUpgradeButton::FillTooltip(const ConstOwnerPointer& owner,
                                       const ProductionReasonList& reasons)
{
    SFButton* button = GetButton();
    if (button == nullptr)
    {
        return;
    }
    SFTooltipInfo& tooltip = button->GetTooltip();
    tooltip.SetText1(m_screenName.c_str());
    tooltip.SetText2(m_briefText.c_str());
    tooltip.SetText3(m_helpText.c_str());
    // Stays empty unless unmet requirements are found, so writing it further down also clears the
    // text left by an earlier state.
    LocString requirements;
    const ProductionOwner producer = ProductionOwner::Of(owner);
    // Costs, energy and time come from the queue's live item for this owner, and are written only
    // if the queue offers it.
    if (const ProductionItem* item = FindItem(owner))
    {
        const ResourceAmount costs = item->GetCost(producer);
        tooltip.SetCosts(costs.requisition, costs.power, costs.popcap, costs.grakka);
        tooltip.SetNumber(static_cast<int32_t>(item->GetEnergyCost(producer)));
        // The build time is counted in simulation ticks, while the tooltip takes seconds.
        tooltip.SetTime(TicksToSeconds{}(item->GetBuildTime(producer)));
        if (HasReason(reasons, PR_UsageRequirements))
        {
            RequirementVector unmet;
            item->CollectUnmetRequirements(producer, unmet, -1);
            if (!unmet.empty())
            {
                BuildRequirementsText(unmet, requirements, owner);
            }
        }
    }
    tooltip.SetText4(requirements.c_str());
    button->SetTooltipInfo(kTooltipMode, tooltip.GetText1().c_str(), tooltip.GetText2().c_str(),
                           tooltip.GetText3().c_str(), tooltip.GetText4().c_str());
}

void BindingUpgradeButton::Update(const BindingUpdateContext& context)
{
    SFButton* button = GetButton();
    const CommandIssueProxy* proxy = context.GetProxy();
    const ConstOwnerPointer owner = SelectionOwner(context);
    // Returns before anything is changed, so the button keeps its last state until there is a
    // proxy and an owner again.
    if (button == nullptr || proxy == nullptr || owner.GetKind() == ConstOwnerPointer::OP_None)
    {
        return;
    }
    ProductionReasonList reasons;
    proxy->CanProduce(owner, m_kind, m_blueprint, reasons);

    // Worked out afresh on every update, so the mark cannot linger after the owner changes. It can
    // be set only in hero wargear mode, for a squad owner and an upgrade of wargear usage.
    m_purchased = false;
    const UpgradeBag* data = FindUpgradeData(m_blueprint);
    if (m_mode == kHeroWargearMode && owner.GetKind() == ConstOwnerPointer::OP_Squad &&
        data != nullptr && data->multiplayerUsage == UpgradeBag::MU_Wargear)
    {
        const Squad* squad = owner.GetSquad();
        const SquadUpgradeExt* upgrades = squad != nullptr ? FindSquadUpgradeExt(squad) : nullptr;
        m_purchased = upgrades != nullptr && upgrades->GetUpgrades().IsWargearOwned(m_blueprint);
    }

    // Both conditions are needed: a selection the player may not command stays disabled even when
    // no reason blocks the upgrade.
    button->SetEnabled(context.CanCommand() && !HasBlockingReason(reasons));
    FillTooltip(owner, reasons);
    button->SetToggledOn(false);
    ShowPart(GetCastingClip(), false);
    ShowPart(GetProgressClip(), false);
    ShowPart(m_purchasedClip, m_purchased);
    // Only the first reason counts here, and the empty test guards the index. PR_NotAvailable in
    // first place hides the button; further down the list it merely disables it through
    // HasBlockingReason.
    button->SetVisible(reasons.empty() || reasons[0] != PR_NotAvailable);
    ShowPart(GetHintClip(),
             HintPointManager::Instance().HasBlueprintHint(kUpgradeHintType, m_blueprint));
}

void BindingUpgradeButton::Execute(const BindingUpdateContext& context)
{
    CommandIssueProxy* proxy = context.GetProxy();
    const ConstOwnerPointer owner = SelectionOwner(context);
    if (proxy == nullptr || context.GetUIWorld() == nullptr || !context.CanCommand() ||
        owner.GetKind() == ConstOwnerPointer::OP_None)
    {
        return;
    }
    // The hint goes away on the press itself, even if the order is then refused.
    HintPointManager::Instance().RemoveBlueprintHint(kUpgradeHintType, m_blueprint);
    ProductionReasonList reasons;
    // Asked again at the press, since the state may have changed after the last Update. On refusal
    // the same call has filled the reasons for the report.
    if (proxy->CanProduce(owner, m_kind, m_blueprint, reasons))
    {
        proxy->IssueUpgrade(owner, m_blueprint);
    }
    else if (auto* full = dynamic_cast<CommandProxy*>(proxy))
    {
        // Only a CommandProxy can report the failure. With another kind of proxy the cast gives
        // null and the refused press ends without a message.
        full->ReportProductionFailure(owner, reasons);
    }
}
