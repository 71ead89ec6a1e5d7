#include "game/gamemod/scripting/campaignlua.h"

bool CampaignLua::Register(Velloc& /*state*/)
{
    return true;
}
