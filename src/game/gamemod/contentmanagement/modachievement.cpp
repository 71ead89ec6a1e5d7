#include "game/gamemod/contentmanagement/modachievement.h"

#include <memory>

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
    g_achievements = std::make_unique<ModAchievement>();
}

void ModAchievement::Destroy()
{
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
