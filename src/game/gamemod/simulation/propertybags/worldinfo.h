#pragma once

// The world bag of the tuning blueprint ("world", group type 7, required): the physics of
// knock-back flights, the multiplayer game mode the front end preselects, the names of the
// armour types, the difficulty multipliers of each campaign and the data version.
//
//   world = {
//       physics = { knockback_ground_friction = 16, knockback_gravity = 9.8,
//                   knockback_duration_fudgefactor = 3 },
//       default_multiplayer_game_mode = "VPTickerWin-Annihilate",
//       armour_type_names = { loc(1100), loc(1101) },
//       campaign_difficulty = {
//           ashfall = { enemy_health_multipliers = { easy = 0.8, medium = 1, hard = 1.25,
//                                                    legendary = 1.5 },
//                       friend_health_multipliers = { ... },
//                       friend_damage_received_multipliers = { ... } },
//       },
//       data_version = 1,
//   }

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"

// Per difficulty 0 "easy", 1 "medium", 2 "hard", 3 "legendary".
struct CampaignDifficultyMultipliers
{
    static constexpr int32_t kDifficultyCount = 4;

    std::array<float, kDifficultyCount> enemyHealth{};
    std::array<float, kDifficultyCount> friendHealth{};
    std::array<float, kDifficultyCount> friendDamageReceived{};

    // The multipliers of a difficulty index, clamped to 0..3 (a campaign's stored difficulty
    // comes from saves and scripts).
    static size_t ClampDifficulty(int32_t difficulty);
    float GetEnemyHealth(int32_t difficulty) const
    {
        return enemyHealth[ClampDifficulty(difficulty)];
    }
    float GetFriendHealth(int32_t difficulty) const
    {
        return friendHealth[ClampDifficulty(difficulty)];
    }
    float GetFriendDamageReceived(int32_t difficulty) const
    {
        return friendDamageReceived[ClampDifficulty(difficulty)];
    }
};

namespace ModTuning
{
class WorldInfo final : public PropertyBagTemplate<WorldInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxGameModeLength = 1023;
    static constexpr size_t kMaxCampaignNameLength = 255;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The name of an armour type; the shared empty text, with a content message, for an id
    // beyond the list.
    const LocString& GetArmourTypeName(uint32_t armourTypeId) const;
    // Null when the campaign (its first 255 bytes, case-sensitive) has no entry.
    const CampaignDifficultyMultipliers* GetCampaignDifficulty(std::string_view campaign) const;

    float knockbackGroundFriction = 16.0f;
    float knockbackGravity = 9.8f;
    float knockbackDurationFudgeFactor = 3.0f;
    std::string defaultMultiplayerGameMode;
    int32_t dataVersion = 0;
    PropertyBagVector<LocString> armourTypeNames;
    std::map<std::string, CampaignDifficultyMultipliers, std::less<>> campaignDifficulty;
};
}  // namespace ModTuning
