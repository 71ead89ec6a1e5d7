#include "game/gamemod/scripting/bastionhudbindings.h"

namespace
{
// Both are installed and used on the UI side only.
BindingBastionPanel* g_openPanel = nullptr;
BindingBastionDebrief* g_openDebrief = nullptr;
}  // namespace

BindingBastionPanel* BindingBastionPanel::GetOpen()
{
    return g_openPanel;
}

void BindingBastionPanel::SetOpen(BindingBastionPanel* panel)
{
    g_openPanel = panel;
}

BindingBastionDebrief* BindingBastionDebrief::GetOpen()
{
    return g_openDebrief;
}

void BindingBastionDebrief::SetOpen(BindingBastionDebrief* debrief)
{
    g_openDebrief = debrief;
}
