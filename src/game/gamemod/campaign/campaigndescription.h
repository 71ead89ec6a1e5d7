#pragma once

// The static description of one campaign, read from the "campaign_description" table of its
// campaign_description.lua: title and texts, race icons, the features it uses, its army
// headquarters, save-file postfix, bonus, first and last missions, the co-operative combo
// bonuses and guest rewards, the savior and warrior bonus tuning, chapter names and hero texts.
// The campaign state owns one per campaign; it is read-only once loaded.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigntext.h"

class PropertyBagGroup;
class Velloc;

// A co-operative bonus: the abilities granted while all of the squads are deployed together.
struct CoopComboBonus
{
    std::vector<const PropertyBagGroup*> squads;
    std::vector<const PropertyBagGroup*> abilities;
};

// A reward for a co-operative guest once the threshold is reached.
struct CoopGuestReward
{
    int32_t threshold = 0;
    CampaignText pbgDir{};  // "pbg_dir"
};

struct SaviorBonusTuning
{
    int32_t securedStratagem = 0;
    int32_t wargearItemsAcquired = 0;
    int32_t defenseMissionExpiry = 0;
    int32_t resilienceStars = 0;
    float securedTerritory = 0.0f;
    float vyrmidRating = 0.0f;
    int32_t missionExpiry = 0;
};

struct WarriorBonusTuning
{
    int32_t enemiesKilled = 0;
    int32_t assassinateMissionExpiry = 0;
    int32_t speedStars = 0;
    int32_t zealStars = 0;
};

// Appends the blueprint named by every string entry of the current table's table `tableName`
// that names an existing blueprint, in iteration order; other entries are skipped.
void ReadBlueprintNameList(const char* tableName, Velloc& state,
                           std::vector<const PropertyBagGroup*>& out);

class CampaignDescription
{
public:
    CampaignDescription() = default;

    // Reads the table "campaign_description" of the current table; nothing without it. A
    // missing key keeps its field.
    void Load(Velloc& state);

    // Texts
    const LocString& GetTitle() const { return m_title; }
    const LocString& GetLongDescription() const { return m_longDescription; }
    const LocString& GetInventoryTrashText() const { return m_inventoryTrashText; }
    const LocString& GetInventoryCommanderItemCategoryText() const
    {
        return m_inventoryCommanderItemCategoryText;
    }
    const LocString& GetAlternateSquadDeploymentScreenTitle() const
    {
        return m_alternateSquadDeploymentScreenTitle;
    }
    const std::vector<LocString>& GetHeroDescriptionTexts() const { return m_heroDescriptionTexts; }

    // Names and paths; the icons are null when empty.
    const char* GetRaceIcon() const;
    const char* GetRaceHeroIcon() const;
    const char* GetId() const { return m_id.data(); }
    const char* GetArmyHQ() const { return m_armyHQ.data(); }
    const char* GetSaveGamePostfix() const { return m_saveGamePostfix.data(); }
    const char* GetCanImportCampaign() const { return m_canImportCampaign.data(); }
    const char* GetIntroVideoPath() const { return m_introVideoPath.data(); }
    const char* GetCampaignChoiceButton() const { return m_campaignChoiceButton.data(); }
    const char* GetFirstMission() const { return m_firstMission.data(); }
    const char* GetLastMission() const { return m_lastMission.data(); }
    const std::vector<CampaignText>& GetBonusMissions() const { return m_bonusMissions; }
    // The chapter name at `index`; null outside the list.
    const char* GetPlayerChapterName(int32_t index) const;
    int32_t GetPlayerChapterNameCount() const
    {
        return static_cast<int32_t>(m_playerChapterNames.size());
    }

    // Features
    bool IsCorruptionEnabled() const { return m_corruptionEnabled; }
    bool AreExpendablesEnabled() const { return m_expendablesEnabled; }
    bool AreMultipleDeploymentsEnabled() const { return m_multipleDeploymentsEnabled; }
    bool CanBeSaved() const { return m_canBeSaved; }
    bool IsArmyBuilder() const { return m_armyBuilder; }

    // Blueprints and bonuses
    const PropertyBagGroup* GetLeaderSquadBlueprint() const { return m_leaderSquad; }
    // The blueprint a squad of `squad` becomes when a campaign is imported; null when unmapped.
    const PropertyBagGroup* GetSquadImportMapping(const PropertyBagGroup* squad) const;
    const std::vector<std::pair<const PropertyBagGroup*, const PropertyBagGroup*>>&
    GetSquadImportMappings() const
    {
        return m_squadImportMapping;
    }
    const std::vector<CoopComboBonus>& GetCoopComboBonuses() const { return m_coopComboBonuses; }
    const std::vector<CoopGuestReward>& GetCoopGuestRewards() const { return m_coopGuestRewards; }
    const SaviorBonusTuning& GetSaviorBonus() const { return m_saviorBonus; }
    const WarriorBonusTuning& GetWarriorBonus() const { return m_warriorBonus; }

private:
    void ReadSquadImportMapping(Velloc& state);
    void ReadCoopComboBonuses(Velloc& state);
    void ReadBonusTuning(Velloc& state);
    void ReadPlayerChapterNames(Velloc& state);
    void ReadHeroDescriptionTexts(Velloc& state);
    void ReadCoopGuestRewards(Velloc& state);

    LocString m_title;
    LocString m_longDescription;
    CampaignText m_raceIcon{};
    CampaignText m_raceHeroIcon{};
    CampaignText m_id{};
    bool m_corruptionEnabled = false;
    bool m_expendablesEnabled = false;
    bool m_multipleDeploymentsEnabled = false;
    bool m_canBeSaved = false;
    bool m_armyBuilder = false;
    CampaignText m_armyHQ{};
    CampaignText m_saveGamePostfix{};
    CampaignText m_canImportCampaign{};
    std::vector<CampaignText> m_bonusMissions;
    CampaignText m_introVideoPath{};
    CampaignText m_campaignChoiceButton{};
    // In the table's iteration order, one entry per squad blueprint.
    std::vector<std::pair<const PropertyBagGroup*, const PropertyBagGroup*>> m_squadImportMapping;
    CampaignText m_firstMission{};
    CampaignText m_lastMission{};
    std::vector<CoopComboBonus> m_coopComboBonuses;
    SaviorBonusTuning m_saviorBonus;
    WarriorBonusTuning m_warriorBonus;
    std::vector<CampaignText> m_playerChapterNames;
    const PropertyBagGroup* m_leaderSquad = nullptr;
    std::vector<LocString> m_heroDescriptionTexts;
    LocString m_inventoryTrashText;
    LocString m_inventoryCommanderItemCategoryText;
    std::vector<CoopGuestReward> m_coopGuestRewards;
    LocString m_alternateSquadDeploymentScreenTitle;
};
