#pragma once

// The library "campaign_lua": the campaign's own scripts, run between battles, steer the
// campaign state. Every function works on the campaign manager's current state at the moment
// of the call and keeps nothing of its own (but the last profile text handed out).

#include <cstdint>
#include <string>

#include "engine/velloc/lualibrary.h"

// What the campaign scripts ask of the War Room (visibility bits, bridge videos, speech and
// the refreshes of the squad tabs and the inventory). The War Room implements it and installs
// itself while it is open; without one the calls are dropped.
class CampaignWarRoom
{
public:
    virtual ~CampaignWarRoom() = default;
    virtual void SetUIVisibility(int32_t bits, bool visible) = 0;
    virtual void PlayVideoInBridge(const char* video) = 0;
    // Appended behind waiting speech.
    virtual void PostSpeech(const char* speech, int32_t textId) = 0;
    virtual void RefreshSquadTabs() = 0;
    virtual void RefreshInventory() = 0;

    // The open War Room; null when none is open (the default).
    static CampaignWarRoom* GetOpen();
    static void SetOpen(CampaignWarRoom* warRoom);
};

class CampaignLua : public LuaLibrary
{
public:
    static constexpr const char* kName = "campaign_lua";
    bool Register(Velloc& state) override;

    // The text Campaign_GetProfileString handed out last.
    static std::string& ProfileText();
};
