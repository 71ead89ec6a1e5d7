#pragma once

// A campaign mission: a quest fought on a planet's location, with its script data ("vesk_data"
// kept in the Lua value stream of campaignluavalue.h), its non-human players, movies and
// screens, texts, rewards and the counters the campaign keeps about it. The mission loader
// makes it from a mission file and places it on a location, which owns it.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaignquest.h"
#include "game/gamemod/campaign/campaigntext.h"

class CampaignLocation;
class CampaignState;
class PropertyBagGroup;
struct lua_State;
namespace fs
{
class RamStream;
}

// The kinds of mission ("quest_type").
enum MissionKind : int32_t
{
    Mission_Scripted = 0,
    Mission_Assassinate,
    Mission_Defend,
    Mission_Bonus,
};

// "scripted", "assassinate", "defend", "bonus" (without letter case) give the kinds; -1 for
// any other name.
int32_t ParseMissionKind(std::string_view questType);

// Game modes of the content catalog's map lists ("1_vs_1" 1 ... "team_ffa" 6, without letter
// case); kUnknownGameMode for any other name.
constexpr int32_t kUnknownGameMode = 0x7FFFFFFF;
int32_t ParseGameModeName(std::string_view name);

// Appends the string entries 1..count of the table `name` (non-strings as empty texts); false,
// the list unchanged, without that table.
bool ReadStringListTable(const char* name, std::vector<CampaignText>& out, Velloc& state);

// A player of the mission that no human plays.
struct MissionPlayerEntry
{
    static constexpr int32_t kAlliedTeam = 0;
    static constexpr int32_t kNeutralTeam = 10000;

    LocString name;
    CampaignText race{};
    int32_t team = kAlliedTeam;  // allied, neutral, or the enemy team 1, 2, ...
    std::array<char, 64> chapterKeyName{};
};

// A movie shown after the mission once a value reaches its threshold.
struct OutroAnimatic
{
    int32_t threshold = 0;
    CampaignText movie{};
};

// The loading-screen tip a mission forces: up to three icons, a title and the tip's text.
struct MissionLoadingTip
{
    static constexpr size_t kMaxIcons = 3;

    std::vector<CampaignText> icons;
    LocString title;
    LocString text;
};

// Reads "icon" (a string or a list of up to three), "title" and "text" (string ids or texts)
// from the current table; more icons are a content error and are left out.
void ReadLoadingTip(MissionLoadingTip& tip, Velloc& state, const char* source);

class CampaignMission : public CampaignQuest
{
public:
    static constexpr int32_t kBinaryVersion = 2;
    static constexpr int32_t kIntelCount = 3;
    static constexpr int32_t kMissionIntelCount = 3;

    // Mission UI types ("mission_ui_type")
    enum UIType : int32_t
    {
        UI_Unknown = -1,
        UI_Scripted = 0,
        UI_Assassinate,
        UI_OptionalAssassinate,
        UI_Defend,
        UI_OptionalDefend,
    };

    CampaignMission(const char* path, int32_t kind);
    ~CampaignMission() override;

    // Persistence
    void SaveProfile(Velloc& state) const override;
    void LoadDefinition(Velloc& state) override;
    void LoadProfile(Velloc& state) override;
    void WriteBinary(fs::ByteStreamAdapter& out) const override;
    bool ReadBinary(fs::ByteStreamAdapter& in) override;
    void AddToChecksum(CRCBlock& block) const override;

    // Kind, place and presentation
    int32_t GetKind() const { return m_Kind; }
    int32_t GetUIType() const { return m_UIType; }
    void SetLocation(CampaignLocation* location) { m_Location = location; }
    CampaignLocation* GetLocation() const { return m_Location; }
    int32_t GetPlanetBlipId() const { return m_PlanetBlipId; }
    const char* GetAnimaticPath() const { return m_AnimaticFilePath.data(); }
    // The movie of the last threshold at most `value` (the first movie when even the first
    // threshold is larger); null without movies.
    const char* GetOutroAnimatic(int32_t value) const;
    const std::vector<OutroAnimatic>& GetOutroAnimatics() const { return m_OutroAnimatics; }
    const char* GetLoadingScreenPath() const { return m_LoadingScreenPath.data(); }
    // Null when empty (likewise the vesk override path).
    const char* GetUnloadingScreenPath() const;
    const char* GetRollOverThumbnailPath() const { return m_RollOverThumbnailPath.data(); }
    const char* GetAtmosphereOverride() const { return m_AtmosphereOverride.data(); }
    const char* GetBossPath() const { return m_BossPath.data(); }
    const char* GetTooltipBannerPath() const { return m_TooltipBannerPath.data(); }
    const char* GetBriefingBannerPath() const { return m_BriefingBannerPath.data(); }
    const char* GetMapOverridePath() const { return m_MapOverridePath.data(); }
    const char* GetVeskOverridePath() const;
    // Null when the mission forces none.
    const MissionLoadingTip* GetForcedLoadingTip() const { return m_ForcedLoadingTip.get(); }
    bool IgnoreInStarScore() const { return m_IgnoreInStarScore; }

    // Texts
    int32_t GetSecondaryObjectiveCount() const
    {
        return static_cast<int32_t>(m_SecondaryObjectives.size());
    }
    const LocString* GetSecondaryObjective(int32_t index) const;  // null outside the list
    const char* GetSecondaryObjectivesCustomIcon() const
    {
        return m_SecondaryObjectivesCustomIcon.data();
    }
    const LocString& GetMissionDetailsText() const { return m_MissionDetailsText; }
    // The intel texts 0..2 (empty outside).
    const LocString& GetIntelText(int32_t index) const;
    const LocString& GetMissionIntelTitleText(int32_t index) const;
    const LocString& GetMissionIntelText(int32_t index) const;
    const LocString& GetGoalAdvancementText() const { return m_GoalAdvancementText; }

    // Players
    const std::vector<MissionPlayerEntry>& GetNonHumanPlayers() const { return m_NonHumanPlayers; }
    // The first player that is neither allied nor neutral; null when none.
    const MissionPlayerEntry* GetEnemyPlayer() const;

    // Script data: pushes the "vesk_data" value; false (nothing pushed) without script data
    // or when the kept stream does not read back.
    bool HasVeskData() const { return m_VeskData != nullptr; }
    bool PushVeskData(lua_State* state) const;

    // Comments
    int32_t GetCommentCount() const { return static_cast<int32_t>(m_Comments.size()); }
    const CampaignComment* GetComment(int32_t index) const;  // null outside the list
    // Copies the comment of that serial into `out`; false when none has it.
    bool FindComment(int32_t serial, CampaignComment& out) const;

    // Rewards: the army categories (-1 none) and blueprints (null none)
    int32_t GetArmyBuilderCategoryReward() const { return m_ArmyBuilderCategory; }
    int32_t GetArmyBuilderGlobalAbilityReward() const { return m_ArmyBuilderGlobalAbility; }
    const PropertyBagGroup* GetArmyBuilderWargearReward() const { return m_ArmyBuilderWargear; }
    int32_t GetGuaranteedArmyBuilderReward() const { return m_GuaranteedArmyBuilder; }
    const PropertyBagGroup* GetGuaranteedGlobalUpgrade() const { return m_GuaranteedGlobalUpgrade; }
    const PropertyBagGroup* GetGuaranteedWargear() const { return m_GuaranteedWargear; }
    int32_t GetRewardCount() const;
    // The next reward of the guaranteed army category for the race; else the guaranteed
    // global upgrade; else the guaranteed wargear.
    const PropertyBagGroup* GetGuaranteedReward(const char* raceKey) const;
    // The next reward of the category (or global ability) reward for the race; null for none.
    const PropertyBagGroup* GetCategoryReward(const char* raceKey) const;
    const PropertyBagGroup* GetGlobalAbilityReward(const char* raceKey) const;

    // Progress
    bool IsComplete() const { return m_Complete; }
    bool IsFailed() const { return m_Failed; }
    void SetComplete(int32_t seconds);
    void SetFailed(bool failed) { m_Failed = failed; }
    int32_t GetCompletionSeconds() const { return m_CompletionSeconds; }
    int32_t GetTargetCompletionSeconds() const { return m_TargetCompletionSeconds; }
    int32_t GetKillCount() const { return m_KillCount; }
    void SetKillCount(int32_t count) { m_KillCount = count; }
    int32_t GetPotentialEnemyCount() const { return m_PotentialEnemyCount; }
    void SetPotentialEnemyCount(int32_t count) { m_PotentialEnemyCount = count; }
    int32_t GetFailCount() const { return m_FailCount; }
    void SetFailCount(int32_t count) { m_FailCount = count; }
    int32_t GetDeployCount() const { return m_DeployCount; }
    void SetDeployCount(int32_t count) { m_DeployCount = count; }
    bool IsPopulatedByCheat() const { return m_PopulatedByCheat; }
    void SetPopulatedByCheat(bool populated) { m_PopulatedByCheat = populated; }
    bool IsSkipped() const { return m_Skipped; }
    void SetSkipped(bool skipped) { m_Skipped = skipped; }
    // Set while the War Room briefing has shown the mission; never saved, cleared when the
    // campaign settles the results of a deployment.
    bool IsBriefingShown() const { return m_BriefingShown; }
    void SetBriefingShown(bool shown) { m_BriefingShown = shown; }

private:
    // The values of the mission part of the binary record, side by side with the fields.
    struct Progress
    {
        int32_t failCount = 0;
        int32_t deployCount = 0;
        bool populatedByCheat = false;
        bool complete = false;
        int32_t completionSeconds = 0;
        int32_t targetCompletionSeconds = 0;
        bool failed = false;
        int32_t killCount = 0;
        int32_t potentialEnemyCount = 0;
    };
    Progress GetProgress() const;
    void SetProgress(const Progress& progress);

    // Definition steps
    void ReadScriptData(Velloc& state);
    void ReadNonHumanTeams(Velloc& state);
    void ReadOutroAnimatics(Velloc& state);
    void ReadIntelTexts(Velloc& state);
    void ReadComments(Velloc& state);
    void ReadRewards(Velloc& state);

    std::vector<LocString> m_SecondaryObjectives;
    CampaignText m_SecondaryObjectivesCustomIcon{};
    CampaignText m_AnimaticFilePath{};
    std::vector<OutroAnimatic> m_OutroAnimatics;
    std::vector<MissionPlayerEntry> m_NonHumanPlayers;
    std::unique_ptr<fs::RamStream> m_VeskData;  // none until a definition holds a table
    int32_t m_Kind = Mission_Scripted;
    int32_t m_UIType = UI_Scripted;
    int32_t m_PlanetBlipId = -1;
    int32_t m_TargetCompletionSeconds = 0;
    int32_t m_CompletionSeconds = 0;
    int32_t m_KillCount = 0;
    int32_t m_PotentialEnemyCount = 0;
    CampaignLocation* m_Location = nullptr;
    LocString m_MissionDetailsText;
    std::array<LocString, kIntelCount> m_IntelTexts;
    std::array<LocString, kMissionIntelCount> m_MissionIntelTitleTexts;
    std::array<LocString, kMissionIntelCount> m_MissionIntelTexts;
    LocString m_GoalAdvancementText;
    bool m_Complete = false;
    bool m_Failed = false;
    CampaignText m_LoadingScreenPath{};
    CampaignText m_UnloadingScreenPath{};
    CampaignText m_RollOverThumbnailPath{};
    CampaignText m_AtmosphereOverride{};
    CampaignText m_BossPath{};
    CampaignText m_TooltipBannerPath{};
    CampaignText m_BriefingBannerPath{};
    int32_t m_FailCount = 0;
    int32_t m_DeployCount = 0;
    bool m_PopulatedByCheat = false;
    std::unique_ptr<MissionLoadingTip> m_ForcedLoadingTip;
    bool m_IgnoreInStarScore = false;
    bool m_Skipped = false;
    bool m_BriefingShown = false;
    std::vector<CampaignComment> m_Comments;
    CampaignText m_MapOverridePath{};
    CampaignText m_VeskOverridePath{};
    int32_t m_ArmyBuilderCategory = -1;
    int32_t m_ArmyBuilderGlobalAbility = -1;
    const PropertyBagGroup* m_ArmyBuilderWargear = nullptr;
    int32_t m_GuaranteedArmyBuilder = -1;
    const PropertyBagGroup* m_GuaranteedGlobalUpgrade = nullptr;
    const PropertyBagGroup* m_GuaranteedWargear = nullptr;
};

// The first reward blueprint of the army category for the race key (tuning's
// armybuilder_upgrade_categories, keys compared ignoring case) that the campaign does not own
// yet (not among its player upgrades); null for a category above 7, an unknown race or when
// every one is owned. Without a campaign state nothing counts as owned; the first form asks
// the current campaign.
const PropertyBagGroup* GetNextArmyCategoryReward(const char* raceKey, int32_t category);
const PropertyBagGroup* GetNextArmyCategoryReward(const CampaignState* campaign,
                                                  std::string_view raceKey, int32_t category);
