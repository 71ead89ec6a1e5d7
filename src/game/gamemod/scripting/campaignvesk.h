#pragma once

// The library "campaign_vesk": the scenario scripts of a campaign mission read and change the
// running campaign. Reads answer at once from the campaign manager's state; every change is a
// task on the session's simulation-frame channel, run before the next simulation step.

#include "engine/velloc/lualibrary.h"

class CampaignVesk : public LuaLibrary
{
public:
    static constexpr const char* kName = "campaign_vesk";
    bool Register(Velloc& state) override;
};
