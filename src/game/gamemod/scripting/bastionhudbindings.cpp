#include "game/gamemod/scripting/bastionhudbindings.h"

namespace
{
// Both are installed and used on the UI side only.
BastionHudPanel* g_openPanel = nullptr;
BastionHudDebrief* g_openDebrief = nullptr;
}  // namespace

BastionHudPanel* BastionHudPanel::GetOpen()
{
    return g_openPanel;
}

void BastionHudPanel::SetOpen(BastionHudPanel* panel)
{
    g_openPanel = panel;
}

BastionHudDebrief* BastionHudDebrief::GetOpen()
{
    return g_openDebrief;
}

void BastionHudDebrief::SetOpen(BastionHudDebrief* debrief)
{
    g_openDebrief = debrief;
}
