#include "game/gamemodui/modui.h"

#include <memory>

namespace
{
std::unique_ptr<ModUI> g_ui;
}  // namespace

void ModUI::Create()
{
    g_ui = std::make_unique<ModUI>();
    g_ui->m_controlGroups.ApplyPending();
}

void ModUI::Destroy()
{
    g_ui.reset();
}

ModUI* ModUI::Instance()
{
    return g_ui.get();
}
