/*
 * Fills the world bag from attribute tables and answers lookups by armour type id and campaign
 * name. Load walks the tables in sequence, and the position of a name in "armour_type_names"
 * becomes its id. Campaign records live in a map whose keys are cut by CampaignKey on both the
 * write and the read side, so the two agree. ClampDifficulty turns a signed difficulty into a
 * valid slot of the multiplier arrays.
 */
#include "game/gamemod/simulation/propertybags/worldinfo.h"

#include <algorithm>
#include <limits>

#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
// The order is the difficulty index: ReadMultipliers stores the value under name d in slot d, and
// the getters read the same slot.
constexpr const char* kDifficultyNames[CampaignDifficultyMultipliers::kDifficultyCount] = {
    "easy", "medium", "hard", "legendary"};

// Reads one child table into the four slots. A negative multiplier is below the range passed here,
// and 1.0, which changes nothing in a product, is the default for each difficulty.
void ReadMultipliers(AttributesInterface& attributes, std::string_view table,
                     std::array<float, CampaignDifficultyMultipliers::kDifficultyCount>& out)
{
    attributes.EnterTable(table);
    for (size_t d = 0; d < out.size(); ++d)
    {
        prop::GetFloatWithDefault(attributes, kDifficultyNames[d], 0.0f,
                                  std::numeric_limits<float>::max(), 1.0f, out[d]);
    }
    attributes.LeaveTable();
}

// A name of 300 bytes is stored and found under its first 255, so names that differ only after
// that share one record.
std::string CampaignKey(std::string_view campaign)
{
    return std::string(campaign.substr(0, ModTuning::WorldInfo::kMaxCampaignNameLength));
}
}  // namespace

size_t CampaignDifficultyMultipliers::ClampDifficulty(int32_t difficulty)
{
    // Clamping comes before the cast, since a negative value cast to size_t would be a huge index:
    // -1 gives 0 and 7 gives 3.
    return static_cast<size_t>(std::clamp(difficulty, 0, kDifficultyCount - 1));
}

namespace ModTuning
{
const PropertyBagKey WorldInfo::kKey{"world"};

void WorldInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("physics");
    prop::GetFloatWithDefault(attributes, "knockback_ground_friction", 0.1f, 10000.0f, 16.0f,
                              knockbackGroundFriction);
    prop::GetFloatWithDefault(attributes, "knockback_gravity", 0.1f, 10000.0f, 9.8f,
                              knockbackGravity);
    prop::GetFloatWithDefault(attributes, "knockback_duration_fudgefactor", 0.001f, 100.0f, 3.0f,
                              knockbackDurationFudgeFactor);
    attributes.LeaveTable();

    prop::GetStringWithDefault(attributes, "default_multiplayer_game_mode",
                               "VPTickerWin-Annihilate", kMaxGameModeLength,
                               defaultMultiplayerGameMode);

    attributes.EnterTable("armour_type_names");
    const size_t names = attributes.GetChildCount();
    if (names == 0)
    {
        // The error does not stop the load: the list stays empty and GetArmourTypeName then
        // answers any id with the empty text.
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "armour_type_names",
                              "expected >0 armour type names. found 0");
    }
    armourTypeNames.reserve(names);
    for (size_t i = 0; i < names; ++i)
    {
        armourTypeNames.push_back(prop::GetLocStringAtIndex(attributes, i));
    }
    attributes.LeaveTable();

    attributes.EnterTable("campaign_difficulty");
    for (size_t i = 0; i < attributes.GetChildCount(); ++i)
    {
        std::string label;
        attributes.GetChildLabel(i, label, kMaxCampaignNameLength);
        // A campaign named twice keeps one record; the later entry's values win.
        CampaignDifficultyMultipliers& record = campaignDifficulty[CampaignKey(label)];
        attributes.EnterChild(i);
        ReadMultipliers(attributes, "enemy_health_multipliers", record.enemyHealth);
        ReadMultipliers(attributes, "friend_health_multipliers", record.friendHealth);
        ReadMultipliers(attributes, "friend_damage_received_multipliers",
                        record.friendDamageReceived);
        // Closes the campaign entry opened by EnterChild; without it the next index would be
        // looked up inside this campaign.
        attributes.LeaveTable();
    }
    attributes.LeaveTable();

    prop::GetIntWithDefault(attributes, "data_version", 0, 10000, 0, dataVersion);
}

const LocString& WorldInfo::GetArmourTypeName(uint32_t armourTypeId) const
{
    // Ids count from 0: with two names, 0 and 1 resolve and 2 takes the error path.
    if (armourTypeId >= armourTypeNames.size())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint, "armour_type_names",
                              "Armor type with id %i not found. max id is %i ", armourTypeId,
                              static_cast<uint32_t>(armourTypeNames.size()));
        return LocString::EmptyString();
    }
    return armourTypeNames[armourTypeId];
}

const CampaignDifficultyMultipliers* WorldInfo::GetCampaignDifficulty(
    std::string_view campaign) const
{
    const auto found = campaignDifficulty.find(CampaignKey(campaign));
    // The pointer refers to the record inside the map, so it lasts only as long as that entry
    // does.
    return found == campaignDifficulty.end() ? nullptr : &found->second;
}
}  // namespace ModTuning
