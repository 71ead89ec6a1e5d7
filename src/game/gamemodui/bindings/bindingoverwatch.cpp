/*
 * Toggles automatic reinforcement from a hot key: IsActive defers to the reinforcement binding's
 * own test, and Execute runs the shared toggle on the source that was set, or on the default one
 * without it.
 */
#include "game/gamemodui/bindings/bindingoverwatch.h"

#include "game/gamemodui/bindings/bindingreinforcement.h"
#include "game/gamemodui/bindingupdatecontext.h"

BindingOverwatch::BindingOverwatch(BindingHost* host) : Binding(host)
{
    SetHotkey("overwatch");
}

void BindingOverwatch::RefreshHotkeys()
{
    SetHotkey("overwatch");
}

bool BindingOverwatch::IsActive(const BindingUpdateContext& context)
{
    return IsReinforcementBindingActive(context);
}

void BindingOverwatch::Execute(const BindingUpdateContext& context)
{
    ToggleAutomaticReinforcement(m_source != nullptr ? *m_source : AutoReinforceSource::Default(),
                                 context.GetWorld());
}
