/*
 * Arms the minimap for a defend ping: Execute reaches the minimap binding through the host, sets
 * its ping mode, then gives it targeting and the cursor.
 */
#include "game/gamemodui/bindings/bindingdefendpingbutton.h"

#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/uikeys.h"

BindingDefendPingButton::BindingDefendPingButton(BindingHost* host) : Binding(host)
{
    m_path = Dictionary::Instance().GetKey("/defend_btn");
    RefreshHotkeys();
}

void BindingDefendPingButton::RefreshHotkeys()
{
    SetHotkey("defend");
}

bool BindingDefendPingButton::Bind()
{
    return FindWidget(m_path, m_defendClip);
}

void BindingDefendPingButton::Unbind()
{
    ReleaseWidget(m_defendClip);
    Binding::Unbind();
}

void BindingDefendPingButton::Execute(const BindingUpdateContext& /*context*/)
{
    BindingHost* host = GetHost();
    Binding* minimap = host != nullptr ? host->GetFieldBinding(BindingHostField::MiniMap) : nullptr;
    auto* target = dynamic_cast<BindingPingModeTarget*>(minimap);
    if (target == nullptr)
    {
        // Covers a missing host, a missing minimap and one that takes no ping mode, so host and
        // minimap need no test below.
        return;
    }
    target->SetPingMode(BindingPingModeTarget::kPingDefend);
    host->SetTargetingBinding(minimap);
    minimap->SetCursorKey(GetUIKeys().cursorAbility);
}
