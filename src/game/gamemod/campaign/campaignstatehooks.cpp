// The designers' hooks of a campaign: functions of the shared tuning script and of a mission's
// script, called through the state's own Lua state. A hook that is missing (its file, its table
// or the function) does not run, and that is no error.

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/debug/content.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignluastate.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntuning.h"

namespace
{
constexpr const char* kMissionScriptRoot = "data:campaign/";
constexpr const char* kMissionScriptFolder = "/missions/";
constexpr const char* kScriptExtension = ".lua";
// The answer of GetMissionLocation is kept to this many characters.
constexpr size_t kMaxLocationLength = 255;

// "data:campaign/<campaign id>/missions/<mission name>.lua", built whole. Both names must be
// plain file names, so the path stays inside the campaign's missions folder; false (a content
// error for a name that is not plain) otherwise.
bool BuildMissionScriptPath(const char* campaignId, const char* missionName, std::string& out)
{
    if (campaignId == nullptr || *campaignId == '\0' || missionName == nullptr ||
        *missionName == '\0')
    {
        return false;
    }
    if (!IsPlainCampaignName(campaignId) || !IsPlainCampaignName(missionName))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, "Campaign hooks",
                              "The mission \"%.255s\" of campaign \"%.255s\" is not a plain "
                              "name; its script is not run.",
                              missionName, campaignId);
        return false;
    }
    out.assign(kMissionScriptRoot)
        .append(campaignId)
        .append(kMissionScriptFolder)
        .append(missionName)
        .append(kScriptExtension);
    return true;
}
}  // namespace

void CampaignState::RunOnCampaignInitialize()
{
    if (m_LuaState != nullptr)
    {
        CampaignLuaState::Call(CampaignTuning::kPath, *m_LuaState, "OnCampaignInitialize");
    }
}

void CampaignState::RunOnTraitUnlock()
{
    if (m_LuaState != nullptr)
    {
        CampaignLuaState::Call(CampaignTuning::kPath, *m_LuaState, "OnTraitUnlock");
    }
}

void CampaignState::RunOnPostMissionSpeech(const char* missionName)
{
    std::string path;
    if (m_LuaState != nullptr && BuildMissionScriptPath(m_CampaignId.data(), missionName, path))
    {
        CampaignLuaState::Call(path.c_str(), *m_LuaState, "OnPostMissionSpeech");
    }
}

void CampaignState::GetMissionLocation(const char* missionName, char* buffer, size_t bufferSize)
{
    if (m_LuaState == nullptr || buffer == nullptr || bufferSize == 0)
    {
        return;
    }
    std::string location;
    if (!CampaignLuaState::GetMissionLocation(CampaignTuning::kPath, *m_LuaState,
                                              missionName != nullptr ? missionName : "", location))
    {
        return;
    }
    const size_t length = std::min({location.size(), kMaxLocationLength, bufferSize - 1});
    std::memcpy(buffer, location.data(), length);
    buffer[length] = '\0';
}
