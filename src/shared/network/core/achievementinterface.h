#pragma once

// The achievements as the game sees them. The game registers its achievements once per session
// (BeginLoad, Load for each, EndLoad), then grants, clears and advances them and reads their
// state, progress, names and descriptions; the platform's answers arrive as achievement events
// (listener kind 7, achievementevents.h). Ids and statistic names are UTF-8; a null or empty id
// is ignored. The network manager's object (AchievementInternal) passes every operation to the
// achievement service of its service set, in this order.
//
// Get() is what the game calls: the interface a test installed, else the running network
// manager's, else a process-wide one over the offline store (offlineachievements.h).

#include <cstdint>

namespace Net
{
class AchievementInterface
{
public:
    // How a progress statistic reaches its target (Load's comparison mode).
    enum ComparisonMode : int32_t
    {
        kProgressEqualsTarget = 0,   // the statistic equals the target
        kProgressReachesTarget = 1,  // the statistic is at or above the target
    };

    // Registration: BeginLoad reopens it and asks for the local user's statistics; EndLoad
    // closes it and checks the registered achievements against the platform.
    virtual void BeginLoad() = 0;
    virtual void EndLoad() = 0;
    // Registers an achievement, with the statistic that measures its progress (null or empty:
    // none), its target and its comparison mode.
    virtual void Load(const char* id, const char* progressStatistic, int32_t target,
                      int32_t mode) = 0;
    // Load without a progress statistic.
    virtual void LoadAchievement(const char* id) = 0;
    // Whether the local user's statistics have arrived; RequestStats asks for them unless they
    // are ready or already asked for (an AET_Loaded event answers).
    virtual bool AreStatsReady() = 0;
    virtual void RequestStats() = 0;
    // Changes of a registered achievement.
    virtual void Grant(const char* id) = 0;
    virtual void Clear(const char* id) = 0;
    // Adds `value` to the progress statistic; an achievement without one is granted when the
    // value is above 0.
    virtual void SetProgressOrGrant(const char* id, int32_t value) = 0;
    virtual void SetProgress(const char* id, int32_t value) = 0;
    // Whether the id is registered; `hasProgress` tells whether it has a progress statistic.
    virtual bool GetAchievementInfo(const char* id, bool& hasProgress) = 0;
    // The platform's achieved flag (false, asking for the statistics, while they are not ready).
    virtual bool IsAchieved(const char* id, bool& achieved) = 0;
    // The local user's progress statistic.
    virtual bool GetProgress(const char* id, int32_t& value) = 0;
    // 0, the registered target and the current statistic.
    virtual bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                                  int32_t& current) = 0;
    // The display name and description into `buffer` (room for `length` characters with the
    // terminating zero); false when unknown or when they do not fit.
    virtual bool GetName(const char* id, char16_t* buffer, int32_t length) = 0;
    virtual bool GetDescription(const char* id, char16_t* buffer, int32_t length) = 0;
    // Starts fetching the icon; an AET_Icon event follows.
    virtual void FetchIcon(const char* id) = 0;
    virtual ~AchievementInterface() = default;

    // The interface the game uses (see the top of this file).
    static AchievementInterface& Get();
    // Tests: answer with this interface (not owned); null removes it again.
    static void Install(AchievementInterface* achievements);
};
}  // namespace Net
