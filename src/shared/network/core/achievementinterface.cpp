#include "shared/network/core/achievementinterface.h"

#include <atomic>

namespace Net
{
namespace
{
AchievementInterface& Offline()
{
    static AchievementInterface offline;
    return offline;
}

std::atomic<AchievementInterface*> g_installed{nullptr};
}  // namespace

bool AchievementInterface::HasStatistics() const
{
    return m_requested;
}

void AchievementInterface::RequestStatistics()
{
    m_requested = true;
}

std::optional<AchievementInterface::Achievement> AchievementInterface::FindAchievement(
    std::string_view) const
{
    return std::nullopt;
}

AchievementInterface& AchievementInterface::Get()
{
    AchievementInterface* installed = g_installed.load();
    return installed != nullptr ? *installed : Offline();
}

void AchievementInterface::Install(AchievementInterface* service)
{
    g_installed.store(service);
}
}  // namespace Net
