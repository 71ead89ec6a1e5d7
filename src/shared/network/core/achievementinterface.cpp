#include "shared/network/core/achievementinterface.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinternal.h"
#include "shared/network/core/offlineachievements.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
namespace
{
std::atomic<AchievementInterface*> g_installed{nullptr};

// Without a network manager: the process's offline store, which is safe on any thread.
AchievementInterface& OfflineInterface()
{
    static OfflineAchievementService service;
    static AchievementInternal achievements(&service, true);
    return achievements;
}
}  // namespace

AchievementInterface& AchievementInterface::Get()
{
    if (AchievementInterface* installed = g_installed.load())
    {
        return *installed;
    }
    if (NetworkManager* manager = NetworkManager::Get())
    {
        if (AchievementInterface* achievements = manager->GetAchievementInterface())
        {
            return *achievements;
        }
    }
    return OfflineInterface();
}

void AchievementInterface::Install(AchievementInterface* achievements)
{
    g_installed.store(achievements);
}

// ---- Events ---------------------------------------------------------------------------------

std::string CutAchievementId(const char* id)
{
    if (id == nullptr)
    {
        return {};
    }
    return std::string(id, strnlen(id, kMaxAchievementIdLength));
}

AchievementIconRecord::AchievementIconRecord(const AchievementIconRecord& other)
{
    *this = other;
}

AchievementIconRecord& AchievementIconRecord::operator=(const AchievementIconRecord& other)
{
    if (this == &other)
    {
        return *this;
    }
    id = other.id.substr(0, kMaxAchievementIdLength);
    achieved = other.achieved;
    bufferSize = other.bufferSize;
    width = other.width;
    height = other.height;
    pixels.reset();
    if (other.pixels != nullptr && other.bufferSize > 0)
    {
        pixels = std::make_unique<uint8_t[]>(other.bufferSize);
        std::copy_n(other.pixels.get(), other.bufferSize, pixels.get());
    }
    return *this;
}

void AchievementIconRecord::ClearPixels()
{
    pixels.reset();
    bufferSize = 0;
    width = 0;
    height = 0;
}
}  // namespace Net
