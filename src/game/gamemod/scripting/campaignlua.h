#pragma once

// The library "campaign_lua": the campaign's own scripts, run between battles, steer the
// campaign state.

#include "engine/velloc/lualibrary.h"

class CampaignLua : public LuaLibrary
{
public:
    static constexpr const char* kName = "campaign_lua";
    bool Register(Velloc& state) override;
};
