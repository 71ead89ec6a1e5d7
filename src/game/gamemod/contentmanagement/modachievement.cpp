#include "game/gamemod/contentmanagement/modachievement.h"

#include <memory>

#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/missionhistoryentry.h"

namespace
{
std::unique_ptr<ModAchievement> g_achievements;
}  // namespace

ModAchievement* ModAchievement::Instance()
{
    return g_achievements.get();
}

void ModAchievement::Create()
{
    CampaignAchievementHooks::Install(nullptr);
    g_achievements = std::make_unique<ModAchievement>();
    CampaignAchievementHooks::Install(g_achievements.get());
}

void ModAchievement::Destroy()
{
    CampaignAchievementHooks::Install(nullptr);
    g_achievements.reset();
}

void ModAchievement::AddProgress(int32_t index, int32_t amount)
{
    if (!m_ready || index < 0 || index > kMaxAchievementIndex)
    {
        return;
    }
    m_progress[index] += amount;
}

int32_t ModAchievement::GetProgress(int32_t index) const
{
    return index >= 0 && index <= kMaxAchievementIndex ? m_progress[index] : 0;
}

void ModAchievement::NotifyEvent(int32_t event, int32_t, int32_t)
{
    m_lastEvent = event;
}

void ModAchievement::SetCampaignOffline(bool offline)
{
    m_campaignOffline = offline;
    m_campaignCalls.push_back({CampaignAchievementCall::kSetOffline, offline, 0, {}});
}

void ModAchievement::CheckCampaign(const CampaignState& state)
{
    m_campaignCalls.push_back(
        {CampaignAchievementCall::kCheckCampaign, m_campaignOffline, state.GetDay(), {}});
}

void ModAchievement::OnCampaignMissionCompleted(const MissionHistoryEntry& entry)
{
    m_campaignCalls.push_back({CampaignAchievementCall::kMissionCompleted, m_campaignOffline,
                               entry.GetDayCompletedOn(), entry.GetId()});
}
