#pragma once

// The network manager's achievement object. Without a platform achievement service it has no
// statistics and knows no achievement (the interface's own answers); the game keeps its
// offline achievements in the store of AchievementInterface::Get.

#include "shared/network/core/achievementinterface.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class AchievementInternal : public AchievementInterface, public NetworkMemoryPool
{
};
}  // namespace Net
