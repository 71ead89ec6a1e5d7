#include "game/gamemod/campaign/campaignsquadstats.h"

void CampaignSquadStats::Reset()
{
    stats.fill(StatPair{});
    for (std::vector<LevelBonusEntry>& table : bonusTables)
    {
        table.clear();
    }
}
