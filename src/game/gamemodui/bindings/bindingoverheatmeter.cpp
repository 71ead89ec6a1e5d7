/*
 * Sets up a binding on its panel slot that reports itself inactive for every context.
 */
#include "game/gamemodui/bindings/bindingoverheatmeter.h"

BindingOverheatMeter::BindingOverheatMeter(BindingHost* host) : Binding(host)
{
    SetPanelSlot(kPanelSlot);
}

bool BindingOverheatMeter::IsActive(const BindingUpdateContext& context)
{
    (void)context;
    (void)m_frame;
    (void)m_shown;
    (void)m_meter;
    return false;
}
