#include "game/gamemod/mod/playercommandservices.h"

namespace
{
PlayerCommandServices* g_services = nullptr;
}

PlayerCommandServices& PlayerCommandServices::Instance()
{
    static PlayerCommandServices s_default;
    return g_services != nullptr ? *g_services : s_default;
}

void PlayerCommandServices::SetInstance(PlayerCommandServices* services)
{
    g_services = services;
}
