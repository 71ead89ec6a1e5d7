#pragma once

// The campaign manager: one object while the front end runs, holding the current campaign
// state when a campaign is loaded.

#include <memory>

#include "game/gamemod/campaign/campaignstate.h"

class CampaignManager
{
public:
    // The one manager, null before Create and after Destroy.
    static CampaignManager* Instance();
    static bool Exists() { return Instance() != nullptr; }
    static void Create();
    static void Destroy();

    // Null when no campaign is loaded.
    CampaignState* GetCurrentState() const { return m_state.get(); }
    void SetCurrentState(std::unique_ptr<CampaignState> state) { m_state = std::move(state); }

private:
    std::unique_ptr<CampaignState> m_state;
};
