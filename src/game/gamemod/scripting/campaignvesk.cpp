#include "game/gamemod/scripting/campaignvesk.h"

bool CampaignVesk::Register(Velloc& /*state*/)
{
    return true;
}
