#pragma once

// The Lua state of one campaign state: the campaign's scripts (the tuning script, every
// mission, goal and event file) are run into it on first use and kept, and their functions
// are called by name through the wrappers below. A script file defines a global table named
// after the file's base name; a function F of the script is the field F of that table.
//
// Scripts run as scripts (their job is to run), but the state never has os or io: it is
// prepared as a campaign data state (ConfigureCampaignDataState).
//
// Every wrapper fails silently (false, out argument unchanged) when the path or function name
// is null or empty, the script does not load, its table or the function is missing, the call
// raises an error (reported to the state's alert handler) or the result does not convert.
// Each holds the binding lock (LuaBinding::GetMutex) from the table lookup until the stack is
// restored. Main thread, or any thread holding that lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignLuaState
{
public:
    CampaignLuaState();
    ~CampaignLuaState();
    CampaignLuaState(const CampaignLuaState&) = delete;
    CampaignLuaState& operator=(const CampaignLuaState&) = delete;

    Velloc& GetVelloc() { return *m_state; }

    // Runs the script into the state unless a path equal to it without regard to case ran
    // before; false when it does not open or does not run.
    static bool LoadScriptOnce(CampaignLuaState& state, const char* scriptPath);

    // Calls by function name
    static bool Call(const char* scriptPath, CampaignLuaState& state, const char* function);
    static bool CallBool(const char* scriptPath, CampaignLuaState& state, const char* function,
                         bool& out);
    static bool CallInt(const char* scriptPath, CampaignLuaState& state, const char* function,
                        int32_t& out);
    static bool CallInt4(const char* scriptPath, CampaignLuaState& state, const char* function,
                         int32_t a, int32_t b, int32_t c, int32_t d, int32_t& out);
    static bool CallTextList(const char* scriptPath, CampaignLuaState& state, const char* function,
                             std::vector<std::string>& out);

    // The named script functions
    // "GetImmediateActivationLocation"
    static bool GetImmediateActivationLocation(const char* scriptPath, CampaignLuaState& state,
                                               std::string& out);
    // "OnMissionOver" with one text
    static bool CallOnMissionOver(const char* scriptPath, CampaignLuaState& state, const char* text,
                                  bool& out);
    // "Campaign_CalculateExtraDeploymentBound" with one int
    static bool CalculateExtraDeploymentBound(const char* scriptPath, CampaignLuaState& state,
                                              int32_t value, int32_t& out);
    // "Campaign_GenerateMissionRewardXP" with one text
    static bool GenerateMissionRewardXP(const char* scriptPath, CampaignLuaState& state,
                                        const char* text, float& out);
    // "GetMissionLocation" with one text
    static bool GetMissionLocation(const char* scriptPath, CampaignLuaState& state,
                                   const char* text, std::string& out);

    // The import statement of campaign data states: runs "DATA:Campaign/" + name on the thread
    // in the environment of the calling Lua function, so an import inside a data file stays
    // under the data file's rules and limits. Only plain relative names are taken (no "..", no
    // absolute path, no alias); a name that is refused, does not open or does not run is
    // traced as "Unable to import: %s" (or the script's error) and answered false with that
    // text in `error` (the import statement raises it as a script error).
    static bool CampaignImport(lua_State* thread, const char* fileName, std::string* error);

    // The paths run so far, in the order they ran.
    const std::vector<CampaignText>& GetLoadedScripts() const { return m_loaded; }

private:
    std::unique_ptr<Velloc> m_state;
    std::vector<CampaignText> m_loaded;
};

// The texts of the array at the stack index: entries 1, 2, ... up to the first nil, strings
// and numbers as text (other values are skipped). False when the value is no table.
bool ReadLuaTextList(lua_State* state, int index, std::vector<std::string>& out);

// Prepares a state for campaign data and scripts: the libraries "campaign_lua" and "localizer"
// (each when the Lua library manager has it), the table and string libraries, the campaign
// import handler ("import"), and print and alert handlers that drop their text.
void ConfigureCampaignDataState(Velloc& state);
