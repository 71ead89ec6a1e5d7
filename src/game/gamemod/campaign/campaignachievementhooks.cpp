/*
 * Keeps the installed hooks as one plain pointer, null at start; PassOfflineFlag tests it, so its
 * callers need no check of their own.
 */
#include "game/gamemod/campaign/campaignachievementhooks.h"

#include "game/gamemod/campaign/campaignstate.h"

namespace
{
CampaignAchievementHooks* g_hooks = nullptr;
}  // namespace

CampaignAchievementHooks* CampaignAchievementHooks::Get()
{
    return g_hooks;
}

void CampaignAchievementHooks::Install(CampaignAchievementHooks* hooks)
{
    g_hooks = hooks;
}

void CampaignAchievementHooks::PassOfflineFlag(const CampaignState& state)
{
    if (g_hooks != nullptr)
    {
        g_hooks->SetCampaignOffline(state.IsOffline());
    }
}
