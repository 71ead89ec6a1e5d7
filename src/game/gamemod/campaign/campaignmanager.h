#pragma once

// The campaign manager: one object while the front end runs, holding the current campaign
// state when a campaign is loaded.

#include <memory>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaignstate.h"

class CampaignManager
{
public:
    // The string id of the default commander name.
    static constexpr uint32_t kDefaultCommanderNameId = 9023838;

    // The one manager, null before Create and after Destroy.
    static CampaignManager* Instance();
    static bool Exists() { return Instance() != nullptr; }
    static void Create();
    static void Destroy();

    // Null when no campaign is loaded.
    CampaignState* GetCurrentState() const { return m_state.get(); }
    void SetCurrentState(std::unique_ptr<CampaignState> state) { m_state = std::move(state); }

    // Whether the campaign is a co-operative one over the network; false until the campaign
    // network gives it an id.
    bool IsNetworkCampaign() const { return false; }
    // The commander name a campaign shows while its own name is not verified.
    static LocString GetDefaultCommanderName();

private:
    std::unique_ptr<CampaignState> m_state;
};
