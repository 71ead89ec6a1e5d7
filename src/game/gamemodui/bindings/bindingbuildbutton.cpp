#include "game/gamemodui/bindings/bindingbuildbutton.h"

#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/uiextinfo.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

std::string MakeStructureIconPath(const PropertyBagGroup* structure)
{
    const UIExtInfo* ui = GetUIExtInfoOrNull(structure);
    if (ui == nullptr)
    {
        return {};
    }
    const ConstructionExtInfo* construction = QueryConstructionExtInfo(*structure);
    const bool self = construction != nullptr && construction->canSelfConstruct;
    const std::string& name = !ui->ui.iconName.empty() ? ui->ui.iconName : ui->iconName;
    return ui->textureFolder + (self ? "icon_abilities/global/" : "icon_abilities/build/") + name;
}

const char* GetStructureHotkeyName(const PropertyBagGroup* structure)
{
    const UIExtInfo* ui = GetUIExtInfoOrNull(structure);
    return ui != nullptr && !ui->ui.hotkeyName.empty() ? ui->ui.hotkeyName.c_str() : nullptr;
}

BindingBuildButton::BindingBuildButton(int32_t slot, BindingHost* host, const char* format,
                                       const PropertyBagGroup* structure)
    : BindingCommandButton(slot, host, format), m_structure(structure)
{
}

bool BindingBuildButton::Bind()
{
    if (!SetupButton(MakeStructureIconPath(m_structure).c_str()))
    {
        return false;
    }
    const UIExtInfo* ui = GetUIExtInfoOrNull(m_structure);
    SFTooltipInfo& tooltip = GetButton()->GetTooltip();
    if (ui != nullptr)
    {
        tooltip.SetText1(ui->ui.screenName.c_str());
        tooltip.SetText2(ui->ui.helpText.c_str());
        tooltip.SetText3(ui->ui.extraText.c_str());
    }
    const CostExtInfo* cost = m_structure != nullptr ? QueryCostExtInfo(*m_structure) : nullptr;
    const ResourceAmount amount =
        cost != nullptr ? cost->GetCostForPlayer(*m_structure, m_player) : ResourceAmount{};
    tooltip.SetCosts(amount.requisition, amount.power, amount.popcap, amount.grakka);
    return true;
}

const char* BindingBuildButton::GetHotkeyName() const
{
    return GetStructureHotkeyName(m_structure);
}
