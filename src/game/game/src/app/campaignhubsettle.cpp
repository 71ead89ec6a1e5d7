#include "game/game/src/app/campaignhubsettle.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/missionhistoryentry.h"

namespace
{

CampaignSettlement g_lastSettlement;

int32_t CountRewards(const CampaignState& state)
{
    int32_t count = state.GetPlayerUpgradeCount();
    for (int32_t type = 0; type < CampaignState::kInventoryTypeCount; ++type)
    {
        for (int32_t i = 0; i < state.GetInventoryCount(type); ++i)
        {
            count += state.GetInventoryItem(type, i) != nullptr ? 1 : 0;
        }
    }
    return count;
}

// The state's framed record; empty when it cannot be written.
std::vector<uint8_t> Record(const CampaignState& state)
{
    try
    {
        return CampaignManager::MakeStateRecord(state);
    }
    catch (const std::exception&)
    {
        return {};
    }
}
}  // namespace

std::string CampaignSettlement::Describe() const
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "%s mission %s %s (%d s), %d squads +%d XP, %d reward%s, day %d -> %d (%d "
                  "mission%s), saved %s (%zu bytes, read back %s)",
                  campaign.c_str(), mission.c_str(), won ? "won" : "lost",
                  static_cast<int>(completionSeconds), static_cast<int>(squadsGivenExperience),
                  static_cast<int>(experiencePerSquad), static_cast<int>(rewards),
                  rewards == 1 ? "" : "s", static_cast<int>(dayBefore), static_cast<int>(dayAfter),
                  static_cast<int>(activeMissions), activeMissions == 1 ? "" : "s",
                  saveFile.empty() ? "nothing" : saveFile.c_str(), saveBytes,
                  readBackEqual ? "equal" : "differs");
    return text;
}

CampaignSettlement SettleCampaignMission(CampaignManager* manager)
{
    CampaignSettlement result;
    CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
    const CampaignMission* mission = state != nullptr ? state->GetCurrentMission() : nullptr;
    if (mission == nullptr)
    {
        return result;
    }
    result.settled = true;
    result.campaign = state->GetCampaignId();
    result.mission = mission->GetId();
    result.won = mission->IsComplete();
    result.completionSeconds = mission->GetCompletionSeconds();
    const int32_t rewardsBefore = CountRewards(*state);
    const int32_t historyBefore = state->GetCompletedMissionCount();
    result.dayBefore = state->GetDay();

    state->Update();

    // A won mission's history entry: the squads it paid and what each was given.
    if (state->GetCompletedMissionCount() > historyBefore)
    {
        const MissionHistoryEntry* entry = state->GetCompletedMission(historyBefore);
        result.squadsGivenExperience = entry->GetSquadCount();
        result.experiencePerSquad = entry->GetXPAwarded();
    }
    result.rewards = CountRewards(*state) - rewardsBefore;
    result.dayAfter = state->GetDay();
    result.activeMissions = state->GetActiveMissionCount();

    manager->SaveCampaignState(false, true);
    const std::string& fileName = manager->GetCurrentSlot().fileName;
    if (!fileName.empty())
    {
        result.saveFile = fileName + ".sav";
        const std::unique_ptr<CampaignState> back =
            manager->LoadStateFromUserFile(result.saveFile, false);
        // A record carries the calendar second it was written in: both are made in one second
        // (again when the second turned between them), so only the saved fields are compared.
        std::vector<uint8_t> written;
        std::vector<uint8_t> readBack;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const int64_t second = Plat::Time::GetClock().CalendarSeconds();
            written = Record(*state);
            readBack = back != nullptr ? Record(*back) : std::vector<uint8_t>{};
            if (Plat::Time::GetClock().CalendarSeconds() == second)
            {
                break;
            }
        }
        result.saveBytes = written.size();
        result.readBackEqual = back != nullptr && !written.empty() && readBack == written;
    }
    return result;
}

const CampaignSettlement& GetLastCampaignSettlement()
{
    return g_lastSettlement;
}

void SetLastCampaignSettlement(const CampaignSettlement& settlement)
{
    g_lastSettlement = settlement;
}
