/*
 * Fills a CampaignDescription from a campaign's Lua table and answers lookups on the result. Load
 * enters the table and hands the state to the private readers while that table is still current,
 * so they find their sub-tables by name and must leave the stack as they found it. Absent text
 * keys keep their fields, while absent tuning values are reported and zeroed. The chapter, hero,
 * combo and reward lists grow by appending, so a second Load on the same object adds to them
 * instead of replacing them.
 */
#include "game/gamemod/campaign/campaigndescription.h"

#include <string>
#include <type_traits>

#include "engine/base/saturate.h"
#include "engine/debug/content.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignutil.h"

namespace
{
constexpr const char* kSource = "campaign_description.lua";

// A string id of the current table as its localised text; a missing key keeps `out`.
void ReadLocText(const Velloc& state, const char* key, LocString& out)
{
    // Only a probe for the key: the number read here is dropped, and GetLocStringByKey looks the
    // key up again to fetch the text.
    int32_t id = 0;
    if (GetCampaignInt(state, key, id))
    {
        GetLocStringByKey(key, state, out);
    }
}

void ReadText(const Velloc& state, const char* key, CampaignText& out)
{
    // Read into a local string first, so `out` is touched only when the key was found.
    std::string text;
    if (state.GetString(key, text))
    {
        SetCampaignText(out, text);
    }
}

// A tuning value of a bonus table; missing ones are reported and read as 0.
template <typename T>
void ReadBonusValue(const Velloc& state, const char* key, T& out)
{
    double value = 0.0;
    if (!state.GetNumber(key, value))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                              "Missing tuning variable %s!", key);
        // Overwrites even a value set earlier, unlike ReadText, which leaves its field alone when
        // the key is absent.
        out = T{};
        return;
    }
    // Chosen at compile time by the field's type: securedTerritory, a float, takes the first
    // branch and securedStratagem, an int32_t, the second. Any other type would also fall into the
    // integer branch.
    if constexpr (std::is_same_v<T, float>)
    {
        out = base::SaturateToFloat(value);
    }
    else
    {
        out = base::SaturateToInt32(value);
    }
}
}  // namespace

void ReadBlueprintNameList(const char* tableName, Velloc& state,
                           std::vector<const PropertyBagGroup*>& out)
{
    if (!state.PushTable(tableName))
    {
        // Nothing was pushed, so there is nothing to pop; `out` keeps what it held.
        return;
    }
    std::string name;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // An entry must yield text and the text must name a blueprint, so `out` can end up shorter
        // than the table and its indices need not match the table's.
        if (GetCampaignEntryText(state, entry, name))
        {
            if (const PropertyBagGroup* blueprint = FindCampaignBlueprint(name))
            {
                out.push_back(blueprint);
            }
        }
    }
    state.PopTable();
}

void CampaignDescription::Load(Velloc& state)
{
    if (!state.PushTable("campaign_description"))
    {
        return;
    }
    // From here to the closing PopTable the keys are looked up inside campaign_description, so a
    // new field has to be read before that call.
    ReadLocText(state, "campaign_title", m_title);
    ReadLocText(state, "campaign_long_description", m_longDescription);
    ReadText(state, "campaign_race_icon", m_raceIcon);
    ReadText(state, "campaign_race_hero_icon", m_raceHeroIcon);
    ReadText(state, "id", m_id);
    state.GetBoolean("corruption_enabled", m_corruptionEnabled);
    state.GetBoolean("expendables_enabled", m_expendablesEnabled);
    state.GetBoolean("multiple_deployments_enabled", m_multipleDeploymentsEnabled);
    state.GetBoolean("can_be_saved", m_canBeSaved);
    state.GetBoolean("army_builder", m_armyBuilder);
    ReadText(state, "army_hq", m_armyHQ);
    ReadText(state, "save_game_postfix", m_saveGamePostfix);
    ReadText(state, "can_import_campaign", m_canImportCampaign);
    ReadStringValues(state, "bonus_missions", m_bonusMissions);
    ReadText(state, "intro_video_path", m_introVideoPath);
    ReadText(state, "campaign_choice_button", m_campaignChoiceButton);
    ReadSquadImportMapping(state);
    ReadText(state, "first_mission", m_firstMission);
    ReadText(state, "last_mission", m_lastMission);
    ReadCoopComboBonuses(state);
    ReadBonusTuning(state);
    ReadPlayerChapterNames(state);
    std::string leader;
    // A present key replaces m_leaderSquad with the result of the lookup, found or not; an absent
    // key keeps the old pointer.
    if (state.GetString("leader_squad_sbp", leader))
    {
        m_leaderSquad = FindCampaignBlueprint(leader);
    }
    ReadHeroDescriptionTexts(state);
    ReadLocText(state, "inventory_trash_text", m_inventoryTrashText);
    ReadLocText(state, "inventory_commander_item_category_text",
                m_inventoryCommanderItemCategoryText);
    ReadCoopGuestRewards(state);
    ReadLocText(state, "alternate_squad_deployment_screen_title",
                m_alternateSquadDeploymentScreenTitle);
    state.PopTable();
}

void CampaignDescription::ReadSquadImportMapping(Velloc& state)
{
    if (!state.PushTable("squad_import_mapping"))
    {
        return;
    }
    std::string target;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // The entry's key names the squad to convert, its value the squad it becomes.
        const PropertyBagGroup* from = FindCampaignBlueprint(entry.GetName());
        const PropertyBagGroup* to = nullptr;
        if (GetCampaignEntryText(state, entry, target))
        {
            to = FindCampaignBlueprint(target);
        }
        // Both ends must resolve. The list therefore never holds a null, and GetSquadImportMapping
        // can return null to mean unmapped.
        if (from == nullptr || to == nullptr)
        {
            continue;
        }
        // Keeps one pair per source blueprint. If two keys resolve to the same blueprint A, with
        // targets B and then C, the pair (A, B) becomes (A, C) in its old position and nothing is
        // appended.
        bool replaced = false;
        for (auto& mapping : m_squadImportMapping)
        {
            if (mapping.first == from)
            {
                mapping.second = to;
                replaced = true;
            }
        }
        if (!replaced)
        {
            m_squadImportMapping.emplace_back(from, to);
        }
    }
    state.PopTable();
}

void CampaignDescription::ReadCoopComboBonuses(Velloc& state)
{
    ForEachCampaignTable(state, "squad_combo_coop_bonus_abilities",
                         [&](int, int)
                         {
                             CoopComboBonus bonus;
                             ReadBlueprintNameList("squads", state, bonus.squads);
                             ReadBlueprintNameList("abilities", state, bonus.abilities);
                             // A combo with either side empty is dropped, whether its table is
                             // absent or none of its names resolve. One unknown name doesn't drop
                             // it: three squads with one unknown give a combo of the two that were
                             // found.
                             if (!bonus.squads.empty() && !bonus.abilities.empty())
                             {
                                 m_coopComboBonuses.push_back(std::move(bonus));
                             }
                         });
}

void CampaignDescription::ReadBonusTuning(Velloc& state)
{
    // An absent table is passed over silently and keeps its struct as it was; absent keys are
    // reported and zeroed only inside a table that exists.
    if (state.PushTable("savior_bonus"))
    {
        ReadBonusValue(state, "secured_stratagem", m_saviorBonus.securedStratagem);
        ReadBonusValue(state, "wargear_items_acquired", m_saviorBonus.wargearItemsAcquired);
        ReadBonusValue(state, "defense_mission_expiry", m_saviorBonus.defenseMissionExpiry);
        ReadBonusValue(state, "resilience_stars", m_saviorBonus.resilienceStars);
        ReadBonusValue(state, "secured_territory", m_saviorBonus.securedTerritory);
        ReadBonusValue(state, "vyrmid_rating", m_saviorBonus.vyrmidRating);
        ReadBonusValue(state, "mission_expiry", m_saviorBonus.missionExpiry);
        state.PopTable();
    }
    if (state.PushTable("warrior_bonus"))
    {
        ReadBonusValue(state, "enemies_killed", m_warriorBonus.enemiesKilled);
        ReadBonusValue(state, "assassinate_mission_expiry",
                       m_warriorBonus.assassinateMissionExpiry);
        ReadBonusValue(state, "speed_stars", m_warriorBonus.speedStars);
        ReadBonusValue(state, "zeal_stars", m_warriorBonus.zealStars);
        state.PopTable();
    }
}

void CampaignDescription::ReadPlayerChapterNames(Velloc& state)
{
    if (!state.PushTable("player_chapter_names"))
    {
        return;
    }
    std::string text;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // Each entry takes a slot, even one without text, so positions keep matching the
        // iteration: if the second of three entries is unreadable, index 1 gives an empty string
        // and index 2 still gives the third name.
        CampaignText name{};
        if (GetCampaignEntryText(state, entry, text))
        {
            SetCampaignText(name, text);
        }
        m_playerChapterNames.push_back(name);
    }
    state.PopTable();
}

void CampaignDescription::ReadHeroDescriptionTexts(Velloc& state)
{
    if (!state.PushTable("hero_description_text_list"))
    {
        return;
    }
    lua_State* lua = state.GetState();
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        // Tests the actual Lua type, because lua_tonumber would also convert a string such as
        // "12".
        if (entry.GetType() != LUA_TNUMBER)
        {
            continue;
        }
        // The pushed value is popped again at once, so the stack is balanced before the iterator
        // moves on.
        entry.PushValue();
        const double value = lua_tonumber(lua, -1);
        lua_pop(lua, 1);
        // Accepts only whole numbers in the uint32_t range of string ids: 12.5 truncates to 12,
        // which differs from 12.5, so the entry is skipped, and -1 fails the lower bound.
        if (value == static_cast<double>(static_cast<int64_t>(value)) && value >= 0.0 &&
            value <= 4294967295.0)
        {
            m_heroDescriptionTexts.push_back(
                Localizer::GetString(static_cast<uint32_t>(static_cast<int64_t>(value))));
        }
    }
    state.PopTable();
}

void CampaignDescription::ReadCoopGuestRewards(Velloc& state)
{
    ForEachCampaignTable(state, "coop_guest_rewards",
                         [&](int, int)
                         {
                             // Stored whether or not its keys exist, unlike the combos; the reward
                             // starts with threshold 0 and an empty pbgDir.
                             CoopGuestReward reward;
                             GetCampaignInt(state, "threshold", reward.threshold);
                             ReadText(state, "pbg_dir", reward.pbgDir);
                             m_coopGuestRewards.push_back(reward);
                         });
}

const char* CampaignDescription::GetRaceIcon() const
{
    // Turns an empty text into null so that callers need one test only. The pointer leads into
    // this object and is valid no longer than it.
    return m_raceIcon[0] != '\0' ? m_raceIcon.data() : nullptr;
}

const char* CampaignDescription::GetRaceHeroIcon() const
{
    return m_raceHeroIcon[0] != '\0' ? m_raceHeroIcon.data() : nullptr;
}

const char* CampaignDescription::GetPlayerChapterName(int32_t index) const
{
    // The pointer leads into the vector's storage, so a later Load that appends names can
    // invalidate it.
    return index >= 0 && static_cast<size_t>(index) < m_playerChapterNames.size()
               ? m_playerChapterNames[static_cast<size_t>(index)].data()
               : nullptr;
}

const PropertyBagGroup* CampaignDescription::GetSquadImportMapping(
    const PropertyBagGroup* squad) const
{
    // A null `squad` finds nothing, since null sources are never stored.
    for (const auto& mapping : m_squadImportMapping)
    {
        if (mapping.first == squad)
        {
            return mapping.second;
        }
    }
    return nullptr;
}
