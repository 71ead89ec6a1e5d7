#include "game/gamemodui/bindings/bindingabilitybutton.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfwidget.h"

BindingAbilityButton::BindingAbilityButton(int32_t slot, BindingHost* host, const char* format)
    : BindingCommandButton(slot, host, format)
{
}

uint32_t BindingAbilityButton::GetSortKey() const
{
    const uint32_t number = m_ability != nullptr ? m_ability->GetID() : 0u;
    return (static_cast<uint32_t>(GetPreferredSlot()) << 16) | (number & 0xFFFFu);
}

bool BindingAbilityButton::Bind()
{
    const AbilityBag* bag =
        m_ability != nullptr ? QueryOfGroupType<AbilityBag>(m_ability) : nullptr;
    if (!SetupButton(bag != nullptr ? bag->iconFilePath.c_str() : ""))
    {
        return false;
    }
    if (bag != nullptr && GetButton() != nullptr)
    {
        SFTooltipInfo& tooltip = GetButton()->GetTooltip();
        tooltip.SetText1(bag->ui.screenName.c_str());
        tooltip.SetText2(bag->ui.helpText.c_str());
        tooltip.SetText3(bag->ui.extraText.c_str());
        tooltip.SetCosts(bag->cost.requisition, bag->cost.power, bag->cost.popcap,
                         bag->cost.grakka);
    }
    return true;
}

void BindingAbilityButton::SetAbility(const PropertyBagGroup* ability)
{
    m_ability = ability;
}
