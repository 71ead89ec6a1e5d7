#include "game/gamemodui/bindings/bindingupgradebutton.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/commandproxy.h"
#include "game/scaleform/sfbutton.h"

const UpgradeBag* FindUpgradeData(const PropertyBagGroup* blueprint)
{
    if (blueprint == nullptr || blueprint->GetType() != UpgradeBag::kGroupType)
    {
        return nullptr;
    }
    return static_cast<const UpgradeBag*>(
        blueprint->FindBag(UpgradeBag::kKey, UpgradeBag::kGroupType, false));
}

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
    }
}

const char* BindingUpgradeButton::GetHotkeyName() const
{
    return m_hotkeyName.empty() ? nullptr : m_hotkeyName.c_str();
}

ConstOwnerPointer BindingUpgradeButton::SelectionOwner(const BindingUpdateContext& context)
{
    if (const Entity* entity = context.GetSelectedEntity())
    {
        return ConstOwnerPointer(entity);
    }
    const SquadGroupTemp& squads = context.GetActiveSquads();
    return squads.size() != 0 ? ConstOwnerPointer(static_cast<const Squad*>(squads[0]))
                              : ConstOwnerPointer();
}

bool BindingUpgradeButton::IsMadeFor(const ProductionItem& item) const
{
    return item.GetKind() == m_kind && item.GetBlueprint() == m_blueprint;
}

bool BindingUpgradeButton::IsActive(const BindingUpdateContext& context)
{
    return m_blueprint != nullptr &&
           SelectionOwner(context).GetKind() != ConstOwnerPointer::OP_None;
}

bool BindingUpgradeButton::Bind()
{
    const UpgradeBag* data = FindUpgradeData(m_blueprint);
    SetupButton(data != nullptr ? data->iconFilePath.c_str() : "");
    RefreshHotkeys();
    return true;
}

void BindingUpgradeButton::Update(const BindingUpdateContext& context)
{
    SFButton* button = GetButton();
    const CommandIssueProxy* proxy = context.GetProxy();
    if (button == nullptr || proxy == nullptr)
    {
        return;
    }
    ProductionReasonList reasons;
    button->SetEnabled(proxy->CanProduce(SelectionOwner(context), m_kind, m_blueprint, reasons));
}

void BindingUpgradeButton::Execute(const BindingUpdateContext& context)
{
    CommandIssueProxy* proxy = context.GetProxy();
    const ConstOwnerPointer owner = SelectionOwner(context);
    if (proxy != nullptr && owner.GetKind() != ConstOwnerPointer::OP_None)
    {
        proxy->IssueUpgrade(owner, m_blueprint);
    }
}
