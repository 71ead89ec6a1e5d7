#pragma once

// One completed mission of the campaign: its results (saved in the profile and the binary
// saved game, and checksummed) and its presentation, copied from the mission file whenever the
// entry is built or loaded (never saved). The campaign state's completed-missions list owns
// the entries, in completion order.
//
// Binary form, version 3: string id; int32 day completed on, completion seconds, deploy count;
// string location, planet; int32 kill percent, squad survival count, squad count, xp awarded;
// (v2+) int32 reward chosen, three strings naming the wargear, category and global ability
// rewards (empty: none); (v3+) int32 planet blip id, string enemy race image, string mission
// tooltip banner, int32 total army rewards.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignMission;
class CRCBlock;
class PropertyBagGroup;
class Velloc;
struct BriefingEntry;
namespace fs
{
class ByteStreamAdapter;
}

class MissionHistoryEntry
{
public:
    static constexpr int32_t kBinaryVersion = 3;
    // The army-builder rewards, in the order the chosen-reward index counts them.
    static constexpr int32_t kRewardWargear = 0;
    static constexpr int32_t kRewardCategory = 1;
    static constexpr int32_t kRewardGlobalAbility = 2;
    static constexpr int32_t kRewardCount = 3;
    static constexpr int32_t kIntelCount = 3;

    MissionHistoryEntry();
    ~MissionHistoryEntry();
    MissionHistoryEntry(const MissionHistoryEntry& other);
    MissionHistoryEntry& operator=(const MissionHistoryEntry& other);

    // The results of a mission just completed, into `entry`: `squadsLost` of the `squadCount`
    // squads fell unconscious; the category and global-ability rewards are the next ones of
    // those army categories for the race key that the current campaign does not own yet. No
    // reward is chosen yet. The presentation follows with CopyFromMission.
    static void FromCompletedMission(int32_t squadCount, MissionHistoryEntry& entry,
                                     const CampaignMission& mission, int32_t day,
                                     int32_t squadsLost, int32_t xpAwarded, int32_t deployCount,
                                     const char* raceKey);

    // Persistence
    // One "completed_missions" entry (the current table of `state`); a missing key is a
    // content note naming it and keeps the default. Always succeeds.
    void LoadProfile(Velloc& state);
    void WriteBinary(fs::ByteStreamAdapter& out) const;
    // Versions 1 to 3; false, the entry unchanged, on another version or a short stream.
    bool ReadBinary(fs::ByteStreamAdapter& in);
    void AddToChecksum(CRCBlock& block) const;
    // The presentation fields from the mission that was completed (and the enemy race's
    // display name when the race is known).
    void CopyFromMission(const CampaignMission& mission);

    // Results
    const char* GetId() const { return m_Id.data(); }
    int32_t GetDayCompletedOn() const { return m_DayCompletedOn; }
    int32_t GetCompletionSeconds() const { return m_CompletionSeconds; }
    int32_t GetDeployCount() const { return m_DeployCount; }
    std::string_view GetLocationCompletedOn() const
    {
        return CampaignTextView(m_LocationCompletedOn);
    }
    std::string_view GetPlanetCompletedOn() const { return CampaignTextView(m_PlanetCompletedOn); }
    int32_t GetKillPercentage() const { return m_KillPercentage; }
    int32_t GetSquadSurvivalCount() const { return m_SquadSurvivalCount; }
    int32_t GetSquadCount() const { return m_SquadCount; }
    int32_t GetXPAwarded() const { return m_XPAwarded; }
    int32_t GetCompletedBlipID() const { return m_CompletedBlipID; }
    std::string_view GetEnemyRaceImage() const { return CampaignTextView(m_EnemyRaceImage); }
    std::string_view GetMissionTooltipBanner() const
    {
        return CampaignTextView(m_MissionTooltipBanner);
    }
    int32_t GetTotalArmyBuilderRewards() const { return m_TotalArmyBuilderRewards; }
    // The reward blueprint of kRewardWargear .. kRewardGlobalAbility; null for none or outside.
    const PropertyBagGroup* GetArmyBuilderReward(int32_t index) const;
    int32_t GetArmyBuilderRewardChosen() const { return m_ArmyBuilderRewardChosen; }
    void SetArmyBuilderRewardChosen(int32_t index) { m_ArmyBuilderRewardChosen = index; }

    // Presentation (copied from the mission)
    const LocString& GetTitle() const { return m_Title; }
    const LocString& GetDescription() const { return m_Description; }
    const LocString& GetEnemyRaceName() const { return m_EnemyRaceName; }
    std::string_view GetBriefingBannerImage() const
    {
        return CampaignTextView(m_BriefingBannerImage);
    }
    const LocString& GetMissionDetailsText() const { return m_MissionDetailsText; }
    int32_t GetMissionKind() const { return m_MissionKind; }
    bool IsIgnoredInStarScore() const { return m_IgnoreInStarScore; }
    std::string_view GetCustomIconPath() const { return CampaignTextView(m_CustomIconPath); }
    // The n-th entry of each list; null outside it.
    int32_t GetQuestImageCount() const { return static_cast<int32_t>(m_QuestImages.size()); }
    const CampaignText* GetQuestImage(int32_t index) const;
    int32_t GetPrimaryObjectiveCount() const;
    const LocString* GetPrimaryObjective(int32_t index) const;
    int32_t GetSecondaryObjectiveCount() const;
    const LocString* GetSecondaryObjective(int32_t index) const;
    int32_t GetMissionBriefingCount() const;
    const BriefingEntry* GetMissionBriefing(int32_t index) const;
    // Intel texts 0..2 of each group of three; null outside.
    const LocString* GetIntelTitleText(int32_t index) const;
    const LocString* GetIntelText(int32_t index) const;

private:
    CampaignText m_Id{};
    LocString m_Title;
    LocString m_Description;
    int32_t m_DayCompletedOn = 0;
    int32_t m_CompletionSeconds = 0;
    int32_t m_DeployCount = 1;
    CampaignText m_LocationCompletedOn{};
    CampaignText m_PlanetCompletedOn{};
    int32_t m_KillPercentage = 0;
    int32_t m_SquadSurvivalCount = 0;
    int32_t m_SquadCount = 0;
    int32_t m_CompletedBlipID = -1;
    LocString m_EnemyRaceName;
    CampaignText m_EnemyRaceImage{};
    CampaignText m_MissionTooltipBanner{};
    CampaignText m_BriefingBannerImage{};
    int32_t m_TotalArmyBuilderRewards = 0;
    int32_t m_XPAwarded = 0;
    LocString m_MissionDetailsText;
    std::vector<CampaignText> m_QuestImages;
    int32_t m_MissionKind = 0;
    bool m_IgnoreInStarScore = false;
    std::array<const PropertyBagGroup*, kRewardCount> m_ArmyBuilderRewards{};
    int32_t m_ArmyBuilderRewardChosen = -1;
    std::vector<LocString> m_PrimaryObjectives;
    std::vector<LocString> m_SecondaryObjectives;
    CampaignText m_CustomIconPath{};
    std::array<LocString, kIntelCount> m_IntelTitleTexts;
    std::array<LocString, kIntelCount> m_IntelTexts;
    std::vector<BriefingEntry> m_MissionBriefing;  // used only out of line: a declared type
};

// The last entry of a completed-missions list; null when the list is empty.
const MissionHistoryEntry* GetLatestMissionHistory(
    const std::vector<std::unique_ptr<MissionHistoryEntry>>& list);
