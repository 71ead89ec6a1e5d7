#pragma once

// What the campaign tells the achievement system. The campaign library sits below the
// achievement tracker (which reads campaign states), so the tracker installs itself here when
// it is created and removes itself when it goes; without one installed no achievement system
// exists and the campaign tells nobody. Main thread only.

class CampaignState;
class MissionHistoryEntry;

class CampaignAchievementHooks
{
public:
    virtual ~CampaignAchievementHooks() = default;

    // Whether the current campaign is an offline one (set on every new, activated or
    // taken-over campaign).
    virtual void SetCampaignOffline(bool offline) = 0;
    // Examines the campaign after every update and every save.
    virtual void CheckCampaign(const CampaignState& state) = 0;
    // A mission was completed; `entry` is its new history entry.
    virtual void OnCampaignMissionCompleted(const MissionHistoryEntry& entry) = 0;

    // The installed achievement system; null when none exists.
    static CampaignAchievementHooks* Get();
    // Installs `hooks` (null removes the one installed); not owned.
    static void Install(CampaignAchievementHooks* hooks);
    // Passes the state's offline flag to the installed system, if any.
    static void PassOfflineFlag(const CampaignState& state);
};
