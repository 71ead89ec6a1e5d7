#pragma once

// The achievement tracker of the game mod. It counts progress only once the achievement
// service is ready; without an online service it never is, and progress is ignored. One
// tracker, created by the "NetworkGlobal" start-up step.
//
// While it exists it is the campaign's achievement system: it learns whether the campaign is
// offline, examines the campaign after its updates and saves and hears of every completed
// mission. For now it keeps a record of those calls, in order, for the statistics to read.

#include <cstdint>
#include <string>
#include <vector>

#include "game/gamemod/campaign/campaignachievementhooks.h"

// One call the campaign made of the tracker.
struct CampaignAchievementCall
{
    enum Kind
    {
        kSetOffline,        // `offline`
        kCheckCampaign,     // `day` of the state examined
        kMissionCompleted,  // `mission` id and `day` completed on
    };
    Kind kind = kSetOffline;
    bool offline = false;
    int32_t day = 0;
    std::string mission;

    bool operator==(const CampaignAchievementCall&) const = default;
};

class ModAchievement : public CampaignAchievementHooks
{
public:
    static constexpr int32_t kMaxAchievementIndex = 74;

    // Null before Create and after Destroy.
    static ModAchievement* Instance();
    static void Create();
    static void Destroy();

    bool IsReady() const { return m_ready; }
    void SetReady(bool ready) { m_ready = ready; }
    // Ignored while not ready and for an index above kMaxAchievementIndex.
    void AddProgress(int32_t index, int32_t amount);
    int32_t GetProgress(int32_t index) const;
    // An event of the game for the tracker (23: a replay starts).
    void NotifyEvent(int32_t event, int32_t first, int32_t second);
    int32_t GetLastEvent() const { return m_lastEvent; }

    // CampaignAchievementHooks: installed by Create, removed by Destroy.
    void SetCampaignOffline(bool offline) override;
    void CheckCampaign(const CampaignState& state) override;
    void OnCampaignMissionCompleted(const MissionHistoryEntry& entry) override;
    bool IsCampaignOffline() const { return m_campaignOffline; }
    const std::vector<CampaignAchievementCall>& GetCampaignCalls() const { return m_campaignCalls; }

private:
    bool m_ready = false;
    int32_t m_lastEvent = 0;
    int32_t m_progress[kMaxAchievementIndex + 1] = {};
    bool m_campaignOffline = false;
    std::vector<CampaignAchievementCall> m_campaignCalls;
};
