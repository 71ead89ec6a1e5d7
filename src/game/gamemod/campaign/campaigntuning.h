#pragma once

// The campaign-wide tuning of "data:campaign/tuning.lua" (its table "tuning"): vyrmid rating
// bounds, deployment award bounds, default squad owners of a co-operative campaign, mission
// multipliers, colours of stratagem control states and mission types, completion messages,
// stratagem presentation data and corruption titles. Read once when built; missing keys and
// tables keep their defaults and are reported as campaign content errors. The script functions
// of the same file run through the campaign Lua state, not through this reader.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/localizer/locstring.h"
#include "game/gamemod/campaign/campaigntext.h"

class PropertyBagGroup;
class Velloc;

// The presentation of one stratagem blueprint.
struct StratagemInfo
{
    CampaignText icon_secure{};
    CampaignText icon_neutral{};
    CampaignText icon_enemy{};
    CampaignText notification_secured{};
    CampaignText notification_under_attack{};
    CampaignText notification_lost{};
    int32_t minimap_blip_type = 0;
    CampaignText name{};
};

class CampaignTuning
{
public:
    static constexpr const char* kPath = "data:campaign/tuning.lua";
    // The colour of a key missing from a colour table (and of a missing table).
    static constexpr uint32_t kMissingColour = 0xFFFF00FFu;

    enum ControlState : int32_t
    {
        CS_Secure = 0,
        CS_Contested,
        CS_Hostile,
        CS_Count
    };
    enum MissionColour : int32_t
    {
        MC_Scripted = 0,
        MC_Assassinate,
        MC_OptionalAssassinate,
        MC_Defend,
        MC_OptionalDefend,
        MC_Count
    };

    struct SquadOwnership
    {
        CampaignText blueprint{};
        int32_t default_owner = 1;
    };
    struct CompletionMessage
    {
        int32_t threshold = 0;
        LocString title;
        LocString description_short;
        LocString description_long;
    };

    CampaignTuning();  // reads kPath
    explicit CampaignTuning(const char* path);
    virtual ~CampaignTuning();

    // The default owner of the first ownership entry naming the blueprint's file name (without
    // regard to case); 1 when none does.
    int32_t GetDefaultOwner(const PropertyBagGroup* squadBlueprint) const;
    // The presentation stored under the blueprint's id; null when none is.
    const StratagemInfo* FindStratagemInfo(const PropertyBagGroup* stratagem) const;

    // Fields
    const std::vector<int32_t>& GetDeploymentAwardBounds() const { return m_deploymentAwardBounds; }
    const std::vector<int32_t>& GetVyrmidRatingBounds() const { return m_vyrmidRatingBounds; }
    const std::vector<SquadOwnership>& GetDefaultSquadOwnership() const { return m_ownership; }
    int32_t GetMissionLossLevelMultiplier() const { return m_missionLossLevelMultiplier; }
    int32_t GetMissionUrgencyThreshold() const { return m_missionUrgencyThreshold; }
    const std::map<uint32_t, StratagemInfo>& GetStratagems() const { return m_stratagems; }
    uint32_t GetControlStateColour(int32_t state) const;       // kMissingColour out of range
    uint32_t GetMissionTypeColour(int32_t missionType) const;  // kMissingColour out of range
    const std::vector<CompletionMessage>& GetCompletionMessages() const { return m_completion; }
    const std::vector<LocString>& GetCorruptionTitles() const { return m_corruptionTitles; }

private:
    void Load(const char* path);
    void ReadVyrmidRatingBounds(Velloc& state, const char* source);
    void ReadCompletionMessages(Velloc& state, const char* source);
    void ReadStratagems(Velloc& state);

    std::vector<int32_t> m_deploymentAwardBounds;
    std::vector<int32_t> m_vyrmidRatingBounds = std::vector<int32_t>(3, 0);
    std::vector<SquadOwnership> m_ownership;
    int32_t m_missionLossLevelMultiplier = 1;
    int32_t m_missionUrgencyThreshold = 1;
    std::map<uint32_t, StratagemInfo> m_stratagems;  // by blueprint id
    std::array<uint32_t, CS_Count> m_controlStateColours;
    std::array<uint32_t, MC_Count> m_missionTypeColours;
    std::vector<CompletionMessage> m_completion;
    std::vector<LocString> m_corruptionTitles;
};
