/*
 * Loads a campaign mission from its Lua definition, keeps the player's progress on it and answers
 * queries about its texts, non-human players, outro animatics and rewards. LoadDefinition lets the
 * base quest read first, then walks the definition table through the private Read methods; they
 * share one Velloc table stack, so a table that was pushed has to be popped again before the next
 * key is read. Progress travels separately, through Velloc profiles or a versioned binary record.
 * Category rewards are stored only as category numbers and resolved on request against the tuning
 * and the upgrades of the current campaign state, so the same mission can give a different answer
 * later in the campaign.
 */
#include "game/gamemod/campaign/campaignmission.h"

#include <cstdio>
#include <string>

#include <lua.hpp>

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/dictionary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignluavalue.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaignutil.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/campaigndata.h"

namespace
{
constexpr size_t kScriptDataReserve = 4096;
// The highest category GetNextArmyCategoryReward accepts, so valid categories run from 0 to 7, and
// -1 stands for none.
constexpr int32_t kLastArmyCategory = 7;

// One row of the tables that turn a script's text into a number. The names are matched without
// regard to case.
struct NamedNumber
{
    const char* name;
    int32_t number;
};

constexpr NamedNumber kMissionKinds[] = {
    {"scripted", Mission_Scripted},
    {"assassinate", Mission_Assassinate},
    {"defend", Mission_Defend},
    {"bonus", Mission_Bonus},
};

constexpr NamedNumber kUITypes[] = {
    {"scripted", CampaignMission::UI_Scripted},
    {"assassinate", CampaignMission::UI_Assassinate},
    {"optional_assassinate", CampaignMission::UI_OptionalAssassinate},
    {"defend", CampaignMission::UI_Defend},
    {"optional_defend", CampaignMission::UI_OptionalDefend},
};

constexpr NamedNumber kGameModes[] = {
    {"1_vs_1", 1},     {"2_vs_2", 2},   {"3_vs_3", 3},
    {"bastion_3p", 4}, {"solo_ffa", 5}, {"team_ffa", 6},
};

// Returns the number of the first row whose name matches, or `otherwise` when no row does. The
// table size is deduced from the argument, so a row can be added to a table without changing a
// count.
template <size_t N>
int32_t FindNamedNumber(const NamedNumber (&table)[N], std::string_view name, int32_t otherwise)
{
    for (const NamedNumber& entry : table)
    {
        if (base::EqualsNoCase(name, entry.name))
        {
            return entry.number;
        }
    }
    return otherwise;
}

// An army category named by the key (-1 when the key is missing, empty or unknown).
void ReadArmyCategory(const Velloc& state, const char* key, int32_t& out)
{
    std::string name;
    // A missing or empty name leaves `out` as the caller had it; only a name that is present
    // replaces it with the parser's result.
    if (state.GetString(key, name) && !name.empty())
    {
        out = ParseArmyCategory(name);
    }
}

// An index outside 0 to count - 1 gives the shared empty string, so the text getters can return a
// reference for any index without the caller checking first.
const LocString& TextAt(const LocString* texts, int32_t count, int32_t index)
{
    return index >= 0 && index < count ? texts[index] : LocString::EmptyString();
}

// Lets callers tell "not set" from a path by a null check. The pointer leads into the text passed
// in, so it is good only as long as that text lives unchanged.
const char* NullWhenEmpty(const CampaignText& text)
{
    return text[0] != '\0' ? text.data() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Names and shared readers

int32_t ParseMissionKind(std::string_view questType)
{
    return FindNamedNumber(kMissionKinds, questType, -1);
}

int32_t ParseGameModeName(std::string_view name)
{
    return FindNamedNumber(kGameModes, name, kUnknownGameMode);
}

// Appends to `out` without clearing it, and returns false with `out` untouched when there is no
// such table. Each counted entry gives exactly one text, so positions in `out` keep matching the
// script's list.
bool ReadStringListTable(const char* name, std::vector<CampaignText>& out, Velloc& state)
{
    if (!state.PushTable(name))
    {
        return false;
    }
    const int count = state.CountEntry();
    out.reserve(out.size() + static_cast<size_t>(count));
    lua_State* L = state.GetState();
    const int table = state.GetCurrentTableIndex();
    for (int i = 1; i <= count; ++i)
    {
        CampaignText& text = out.emplace_back();
        // The text is emptied before the type check, so an entry that is not a string stays in the
        // list as an empty text instead of shifting the later ones.
        text.fill('\0');
        lua_rawgeti(L, table, i);
        // The check is for a real string because lua_tolstring would also accept a number and
        // convert it in place on the stack.
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* value = lua_tolstring(L, -1, &length);
            SetCampaignText(text, std::string_view(value, length));
        }
        // Takes the fetched entry off again, so that the list table is back on top for the next
        // round and for PopTable.
        lua_pop(L, 1);
    }
    state.PopTable();
    return true;
}

// Fills a tip from the table on top of the stack. The icon may be one string or a list of strings;
// title and text may each be a localised text id or literal text.
void ReadLoadingTip(MissionLoadingTip& tip, Velloc& state, const char* source)
{
    if (state.GetType("icon") == LUA_TSTRING)
    {
        std::string icon;
        state.GetString("icon", icon);
        SetCampaignText(tip.icons.emplace_back(), icon);
    }
    else if (state.PushTable("icon"))
    {
        // This first visit to the table only counts its entries for the error message. It is
        // popped straight away because ReadStringListTable pushes the same table again by its
        // name.
        const int count = state.CountEntry();
        if (count > static_cast<int>(MissionLoadingTip::kMaxIcons))
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                                  "too many icons! Currently room for %d",
                                  static_cast<int>(MissionLoadingTip::kMaxIcons));
        }
        state.PopTable();
        std::vector<CampaignText> icons;
        ReadStringListTable("icon", icons, state);
        // Surplus icons are dropped from the end after the error is logged, so the tip still loads
        // with the first kMaxIcons of the list.
        if (icons.size() > MissionLoadingTip::kMaxIcons)
        {
            icons.resize(MissionLoadingTip::kMaxIcons);
        }
        tip.icons.insert(tip.icons.end(), icons.begin(), icons.end());
    }
    for (auto [key, text] : {std::pair{"title", &tip.title}, std::pair{"text", &tip.text}})
    {
        // A number is taken as a text id and looked up; anything else is tried as literal text,
        // and a missing key leaves the tip's text alone.
        if (state.GetType(key) == LUA_TNUMBER)
        {
            ReadLocalisedField(state, key, *text);
        }
        else
        {
            std::u16string value;
            if (state.GetString(key, value))
            {
                text->SetText(value);
            }
        }
    }
}

// Looks up the reward for the campaign that is current now. Without a manager the campaign passed
// on is null, and a null race key becomes an empty one, which the other overload answers with
// null.
const PropertyBagGroup* GetNextArmyCategoryReward(const char* raceKey, int32_t category)
{
    const CampaignManager* manager = CampaignManager::Instance();
    return GetNextArmyCategoryReward(
        manager != nullptr ? manager->GetCurrentState() : nullptr,
        raceKey != nullptr ? std::string_view(raceKey) : std::string_view(), category);
}

// Finds the first reward of a race's category that the campaign does not have yet, in the order
// the tuning lists them. If a category lists A, B and C and the player has A, the result is B;
// once all three are owned it is null.
const PropertyBagGroup* GetNextArmyCategoryReward(const CampaignState* campaign,
                                                  std::string_view raceKey, int32_t category)
{
    const ModTuning::CampaignData* tuning = GetCampaignTuningBag();
    // The unsigned cast covers both ends of the range with one comparison: -1, the value for no
    // category, becomes 4294967295 and fails the test against 7.
    if (static_cast<uint32_t>(category) > static_cast<uint32_t>(kLastArmyCategory) ||
        raceKey.empty() || tuning == nullptr)
    {
        return nullptr;
    }
    for (const auto& [key, unlocks] : tuning->armyBuilderUpgradeCategories)
    {
        const char* text = Dictionary::Instance().GetString(key);
        if (text == nullptr || !base::EqualsNoCase(text, raceKey))
        {
            continue;
        }
        for (const ModTuning::CampaignData::ArmyBuilderUnlock& unlock : unlocks)
        {
            // A category may appear in more than one unlock entry; the search moves on to the next
            // such entry when the rewards of this one are all owned.
            if (unlock.category != category)
            {
                continue;
            }
            for (const PropertyBagGroup* reward : unlock.unlockList)
            {
                if (reward != nullptr && !HasPlayerUpgradeId(campaign, reward->GetID()))
                {
                    return reward;
                }
            }
        }
        // The first entry whose key matches the race settles the answer. Nothing left to unlock
        // there means null, without trying later entries.
        return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// CampaignMission

CampaignMission::CampaignMission(const char* path, int32_t kind) : CampaignQuest(path), m_Kind(kind)
{
}

// Defined here, where fs::RamStream is a complete type, as the owning pointer to the script data
// needs when it is destroyed.
CampaignMission::~CampaignMission() = default;

// Reads the definition on top of what the base quest reads. Once PushDefinitionTable has
// succeeded, every path must reach the PopTable at the end, so a new early return here would leave
// the table stack unbalanced.
void CampaignMission::LoadDefinition(Velloc& state)
{
    CampaignQuest::LoadDefinition(state);
    if (!PushDefinitionTable(state))
    {
        return;
    }
    const char* source = GetId();
    if (!GetCampaignInt(state, "target_completion_seconds", m_TargetCompletionSeconds))
    {
        dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Campaign, source,
                              "Missing target_completion_time_seconds");
    }
    ReadScriptData(state);
    ReadNonHumanTeams(state);
    ReadLocalisedIdList(state, "secondary_objectives", m_SecondaryObjectives);
    state.GetString("secondary_objectives_custom_icon", m_SecondaryObjectivesCustomIcon.data(),
                    m_SecondaryObjectivesCustomIcon.size());
    ReadLocalisedField(state, "mission_details_text", m_MissionDetailsText);
    state.GetString("animatic_file_path", m_AnimaticFilePath.data(), m_AnimaticFilePath.size());
    ReadOutroAnimatics(state);
    for (auto [key, path] : {
             std::pair{"loading_screen_file_path", &m_LoadingScreenPath},
             std::pair{"unloading_screen_file_path", &m_UnloadingScreenPath},
             std::pair{"roll_over_thumbnail_file_path", &m_RollOverThumbnailPath},
             std::pair{"atmosphere_override", &m_AtmosphereOverride},
             std::pair{"tooltip_banner_image_file_path", &m_TooltipBannerPath},
             std::pair{"briefing_banner_image_file_path", &m_BriefingBannerPath},
         })
    {
        state.GetString(key, path->data(), path->size());
    }
    ReadIntelTexts(state);
    ReadLocalisedField(state, "goal_advancement_text", m_GoalAdvancementText);
    // The same "vesk_data" table is kept whole by ReadScriptData for any kind of mission; here
    // only its boss path is picked out, and only for an assassination.
    if (m_Kind == Mission_Assassinate && state.PushTable("vesk_data"))
    {
        state.GetString("boss", m_BossPath.data(), m_BossPath.size());
        state.PopTable();
    }
    if (state.PushTable("forced_loading_tip"))
    {
        m_ForcedLoadingTip = std::make_unique<MissionLoadingTip>();
        ReadLoadingTip(*m_ForcedLoadingTip, state, source);
        state.PopTable();
    }
    state.GetBoolean("ignore_in_star_score_calc", m_IgnoreInStarScore);
    std::string uiType;
    // A definition without the key keeps the UI type the mission already has, while a name that is
    // not in the table sets UI_Unknown.
    if (state.GetString("mission_ui_type", uiType))
    {
        m_UIType = FindNamedNumber(kUITypes, uiType, UI_Unknown);
    }
    // Reset first, so that a definition without the key ends with -1 and not with an earlier id.
    m_PlanetBlipId = -1;
    GetCampaignInt(state, "planet_blip_id", m_PlanetBlipId);
    ReadComments(state);
    state.GetString("map_override_path", m_MapOverridePath.data(), m_MapOverridePath.size());
    state.GetString("vesk_override_path", m_VeskOverridePath.data(), m_VeskOverridePath.size());
    ReadRewards(state);
    state.PopTable();
}

// Keeps the mission's "vesk_data" table as serialised bytes, not as a Lua reference, so that
// PushVeskData can later rebuild it in whichever Lua state it is given.
void CampaignMission::ReadScriptData(Velloc& state)
{
    if (state.GetType("vesk_data") != LUA_TTABLE || !state.PushTable("vesk_data"))
    {
        return;
    }
    // Written aside, so that a table that cannot be kept leaves no part of itself behind.
    auto data = std::make_unique<fs::RamStream>();
    // Both a stream that does not open and a value that cannot be written end in the reset below,
    // so m_VeskData holds either a complete table or nothing.
    bool written = data->Open(kScriptDataReserve);
    if (written)
    {
        fs::ByteStreamAdapter out(*data);
        written = WriteLuaValue(state.GetState(), out, state.GetCurrentTableIndex());
    }
    state.PopTable();
    if (written)
    {
        m_VeskData = std::move(data);
    }
    else
    {
        m_VeskData.reset();
    }
}

// Flattens the teams of the definition into one list of players, each marked with its team.
// Entries that are not tables are skipped, and a player with missing fields is still added after
// the message is logged.
void CampaignMission::ReadNonHumanTeams(Velloc& state)
{
    if (!state.PushTable("non_human_teams"))
    {
        return;
    }
    const char* source = GetId();
    int32_t enemyTeam = 0;
    const int teams = state.CountEntry();
    for (int t = 1; t <= teams; ++t)
    {
        if (!state.PushTable(t))
        {
            continue;
        }
        bool allied = false;
        bool neutral = false;
        state.GetBoolean("allied", allied);
        // "neutral" is read only for a team that is not allied, so a team marked as both counts as
        // allied.
        if (!allied)
        {
            state.GetBoolean("neutral", neutral);
        }
        int32_t team = MissionPlayerEntry::kAlliedTeam;
        if (neutral)
        {
            team = MissionPlayerEntry::kNeutralTeam;
        }
        else if (!allied)
        {
            // Only enemy teams use up a number, counted from 1 in script order. Teams listed as
            // allied, enemy, neutral, enemy get kAlliedTeam, 1, kNeutralTeam and 2. The number is
            // spent even when the team turns out to have no players.
            team = ++enemyTeam;
        }
        if (state.PushTable("players"))
        {
            const int players = state.CountEntry();
            for (int p = 1; p <= players; ++p)
            {
                if (!state.PushTable(p))
                {
                    continue;
                }
                MissionPlayerEntry& entry = m_NonHumanPlayers.emplace_back();
                entry.team = team;
                int32_t nameId = 0;
                if (GetCampaignInt(state, "name", nameId))
                {
                    FindLocalisedText(nameId, entry.name);
                }
                else
                {
                    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Campaign, source,
                                          "Missing name in non_human_players entry");
                }
                if (!state.GetString("race", entry.race.data(), entry.race.size()))
                {
                    dbContent::LogMessage(dbContent::MT_Note, dbContent::CT_Campaign, source,
                                          "Missing race in non_human_players entry");
                }
                if (!state.GetString("chapter_key_name", entry.chapterKeyName.data(),
                                     entry.chapterKeyName.size()))
                {
                    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                                          "Missing chapter_key_name in non_human_players entry");
                }
                state.PopTable();
            }
            state.PopTable();
        }
        state.PopTable();
    }
    state.PopTable();
}

// Accepts either one movie path or a list of tables with a threshold and a movie. List order is
// kept as written, and GetOutroAnimatic depends on it, so a script must list thresholds from low
// to high.
void CampaignMission::ReadOutroAnimatics(Velloc& state)
{
    constexpr const char* kKey = "outro_animatic_file_path";
    const int type = state.GetType(kKey);
    if (type == LUA_TSTRING)
    {
        // A single path becomes a list of one, which GetOutroAnimatic returns for any value.
        OutroAnimatic& outro = m_OutroAnimatics.emplace_back();
        state.GetString(kKey, outro.movie.data(), outro.movie.size());
        return;
    }
    if (type != LUA_TTABLE || !state.PushTable(kKey))
    {
        return;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            continue;
        }
        OutroAnimatic& outro = m_OutroAnimatics.emplace_back();
        GetCampaignInt(state, "threshold", outro.threshold);
        state.GetString("movie", outro.movie.data(), outro.movie.size());
        state.PopTable();
    }
    state.PopTable();
}

// Fills three groups of texts from numbered keys. The intel text keys count from 1, while the
// mission intel keys further down count from 0.
void CampaignMission::ReadIntelTexts(Velloc& state)
{
    const char* source = GetId();
    char key[64];
    for (int32_t i = 0; i < kIntelCount; ++i)
    {
        std::snprintf(key, sizeof(key), "intel_text_%d", static_cast<int>(i + 1));
        int32_t id = 0;
        // The texts are read as an unbroken run: a script with intel_text_1 and intel_text_3 but
        // no intel_text_2 loads only the first.
        if (!GetCampaignInt(state, key, id))
        {
            break;
        }
        if (!FindLocalisedText(id, m_IntelTexts[i]))
        {
            // An id without a text leaves its slot empty and ends the run just as a missing key
            // does.
            m_IntelTexts[i].Clear();
            break;
        }
    }
    const std::pair<const char*, int32_t> outdated[] = {{"intel_bonus_victory_text", 0},
                                                        {"intel_bonus_loss_text", 1}};
    // The old field names are reported as errors but still honoured. They come after the numbered
    // keys, so a script with both has its first or second intel text replaced by the old field's.
    for (const auto& [name, index] : outdated)
    {
        int32_t id = 0;
        if (!GetCampaignInt(state, name, id))
        {
            continue;
        }
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, source,
                              "outdated field name \"%s\", use \"intel_text_1/2/3\"", name);
        FindLocalisedText(id, m_IntelTexts[index]);
    }
    for (int32_t j = 0; j < kMissionIntelCount; ++j)
    {
        std::snprintf(key, sizeof(key), "mission_intel_title_text_%d", static_cast<int>(j));
        ReadLocalisedField(state, key, m_MissionIntelTitleTexts[j]);
        std::snprintf(key, sizeof(key), "mission_intel_text_%d", static_cast<int>(j));
        ReadLocalisedField(state, key, m_MissionIntelTexts[j]);
    }
}

void CampaignMission::ReadComments(Velloc& state)
{
    if (!state.PushTable("comments_array"))
    {
        return;
    }
    const int count = state.CountEntry();
    for (int i = 1; i <= count; ++i)
    {
        if (state.PushTable(i))
        {
            // The comment reads its fields from the entry's table, which therefore has to stay
            // pushed until LoadProfile is done.
            m_Comments.emplace_back().LoadProfile(state);
            state.PopTable();
        }
    }
    state.PopTable();
}

// Reads the guaranteed reward and the choices of the mission. Army categories are stored as
// numbers and blueprints are resolved here, once, while the definition loads.
void CampaignMission::ReadRewards(Velloc& state)
{
    if (!state.PushTable("rewards"))
    {
        return;
    }
    std::string name;
    if (state.PushTable("guaranteed_mission_reward"))
    {
        ReadArmyCategory(state, "armybuilder", m_GuaranteedArmyBuilder);
        for (auto [key, reward] : {std::pair{"global_upgrade", &m_GuaranteedGlobalUpgrade},
                                   std::pair{"wargear", &m_GuaranteedWargear}})
        {
            // One string serves both keys, so it is emptied before each read to keep the first
            // key's name from reaching the second.
            name.clear();
            if (state.GetString(key, name))
            {
                *reward = FindCampaignBlueprint(name);
            }
        }
        state.PopTable();
    }
    ReadArmyCategory(state, "armybuilder_category", m_ArmyBuilderCategory);
    ReadArmyCategory(state, "armybuilder_global_ability", m_ArmyBuilderGlobalAbility);
    // A missing key names nothing: no name is carried over from the keys above.
    name.clear();
    if (state.GetString("armybuilder_wargear", name))
    {
        m_ArmyBuilderWargear = FindCampaignBlueprint(name);
        // A name that was given but finds no blueprint is logged and leaves the wargear null, so
        // GetRewardCount does not count it.
        if (m_ArmyBuilderWargear == nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, GetId(),
                                  "Invalid upgrade PBG added to armybuilder_wargear: %s",
                                  name.c_str());
        }
    }
    state.PopTable();
}

// ---------------------------------------------------------------------------------------------
// Profile, binary record and checksum

CampaignMission::Progress CampaignMission::GetProgress() const
{
    return {m_FailCount, m_DeployCount,       m_PopulatedByCheat,
            m_Complete,  m_CompletionSeconds, m_TargetCompletionSeconds,
            m_Failed,    m_KillCount,         m_PotentialEnemyCount};
}

// Replaces all progress at once and is the counterpart of GetProgress; a field added to one has to
// be added to the other, or ReadBinary would lose it.
void CampaignMission::SetProgress(const Progress& progress)
{
    m_FailCount = progress.failCount;
    m_DeployCount = progress.deployCount;
    m_PopulatedByCheat = progress.populatedByCheat;
    m_Complete = progress.complete;
    m_CompletionSeconds = progress.completionSeconds;
    m_TargetCompletionSeconds = progress.targetCompletionSeconds;
    m_Failed = progress.failed;
    m_KillCount = progress.killCount;
    m_PotentialEnemyCount = progress.potentialEnemyCount;
}

void CampaignMission::SaveProfile(Velloc& state) const
{
    CampaignQuest::SaveProfile(state);
    state.SetNumber("fail_count", m_FailCount);
    state.SetNumber("deploy_count", m_DeployCount);
    state.SetBoolean("populated_by_cheat", m_PopulatedByCheat);
    state.SetBoolean("complete", m_Complete);
    state.SetNumber("completion_seconds", m_CompletionSeconds);
    state.SetNumber("target_completion_seconds", m_TargetCompletionSeconds);
    state.SetBoolean("failed", m_Failed);
    state.SetNumber("kill_count", m_KillCount);
    state.SetNumber("potential_enemy_count", m_PotentialEnemyCount);
}

// The key names must stay the same as in SaveProfile. The target time is saved along with the
// progress, so a profile loaded after the definition puts its own target in place of the script's.
void CampaignMission::LoadProfile(Velloc& state)
{
    CampaignQuest::LoadProfile(state);
    GetCampaignInt(state, "fail_count", m_FailCount);
    GetCampaignInt(state, "deploy_count", m_DeployCount);
    state.GetBoolean("populated_by_cheat", m_PopulatedByCheat);
    state.GetBoolean("complete", m_Complete);
    GetCampaignInt(state, "completion_seconds", m_CompletionSeconds);
    GetCampaignInt(state, "target_completion_seconds", m_TargetCompletionSeconds);
    state.GetBoolean("failed", m_Failed);
    GetCampaignInt(state, "kill_count", m_KillCount);
    GetCampaignInt(state, "potential_enemy_count", m_PotentialEnemyCount);
}

// The order and widths here are the record format. ReadBinary must read the same sequence, and a
// changed layout needs a higher kBinaryVersion so that older records can still be told apart.
void CampaignMission::WriteBinary(fs::ByteStreamAdapter& out) const
{
    WriteQuestBinary(out);
    out.WriteInt32(kBinaryVersion);
    out.WriteInt32(m_FailCount);
    out.WriteInt32(m_DeployCount);
    out.WriteBool(m_PopulatedByCheat);
    out.WriteBool(m_Complete);
    out.WriteInt32(m_CompletionSeconds);
    out.WriteInt32(m_TargetCompletionSeconds);
    out.WriteBool(m_Failed);
    out.WriteInt32(m_KillCount);
    out.WriteInt32(m_PotentialEnemyCount);
}

// Returns false for a refused quest part, an unknown version or a stream that ends too early. The
// values are gathered aside and set only after the last read, so a record cut short leaves the
// mission's progress and day count as they were.
bool CampaignMission::ReadBinary(fs::ByteStreamAdapter& in)
{
    try
    {
        int32_t dayCount = 0;
        if (!ReadQuestBinary(in, dayCount))
        {
            return false;
        }
        const int32_t version = in.ReadInt32();
        // A version above the current one is refused, since the layout of its fields is not known
        // here.
        if (version < 1 || version > kBinaryVersion)
        {
            return false;
        }
        // Starts from the present progress because a version 1 record holds only the fail count,
        // deploy count and cheat flag; completion, times, failure and kill counts then keep their
        // present values.
        Progress progress = GetProgress();
        progress.failCount = in.ReadInt32();
        progress.deployCount = in.ReadInt32();
        progress.populatedByCheat = in.ReadBool();
        if (version >= 2)
        {
            progress.complete = in.ReadBool();
            progress.completionSeconds = in.ReadInt32();
            progress.targetCompletionSeconds = in.ReadInt32();
            progress.failed = in.ReadBool();
            progress.killCount = in.ReadInt32();
            progress.potentialEnemyCount = in.ReadInt32();
        }
        SetCurrentDayCount(dayCount);
        SetProgress(progress);
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

// Adds the three values that a record of any accepted version carries. Completion, times, failure
// and kill counts are not added here, so a difference in them does not show through this method.
// The dictionary keys are static and looked up only on the first call.
void CampaignMission::AddToChecksum(CRCBlock& block) const
{
    static const Dictionary::Key s_fails = keyedCRCEntry::s_dictionary.GetKey("m_FailCount");
    static const Dictionary::Key s_deploys = keyedCRCEntry::s_dictionary.GetKey("m_DeployCount");
    static const Dictionary::Key s_cheat = keyedCRCEntry::s_dictionary.GetKey("m_PopulatedByCheat");
    CampaignQuest::AddToChecksum(block);
    AddCRCValue(block, s_fails, m_FailCount);
    AddCRCValue(block, s_deploys, m_DeployCount);
    AddCRCValue(block, s_cheat, m_PopulatedByCheat);
}

// ---------------------------------------------------------------------------------------------
// Accessors

const char* CampaignMission::GetOutroAnimatic(int32_t value) const
{
    if (m_OutroAnimatics.empty())
    {
        return nullptr;
    }
    // The first entry is the fallback, so a value below every threshold still gets a movie; null
    // is returned only for an empty list.
    const OutroAnimatic* chosen = &m_OutroAnimatics.front();
    for (const OutroAnimatic& outro : m_OutroAnimatics)
    {
        if (outro.threshold > value)
        {
            // Stops at the first threshold that is too high, which is why an entry listed out of
            // order after it is never reached.
            break;
        }
        chosen = &outro;
    }
    return chosen->movie.data();
}

const char* CampaignMission::GetUnloadingScreenPath() const
{
    return NullWhenEmpty(m_UnloadingScreenPath);
}

const char* CampaignMission::GetVeskOverridePath() const
{
    return NullWhenEmpty(m_VeskOverridePath);
}

const LocString* CampaignMission::GetSecondaryObjective(int32_t index) const
{
    return index >= 0 && index < GetSecondaryObjectiveCount() ? &m_SecondaryObjectives[index]
                                                              : nullptr;
}

const LocString& CampaignMission::GetIntelText(int32_t index) const
{
    return TextAt(m_IntelTexts.data(), kIntelCount, index);
}

const LocString& CampaignMission::GetMissionIntelTitleText(int32_t index) const
{
    return TextAt(m_MissionIntelTitleTexts.data(), kMissionIntelCount, index);
}

const LocString& CampaignMission::GetMissionIntelText(int32_t index) const
{
    return TextAt(m_MissionIntelTexts.data(), kMissionIntelCount, index);
}

// Returns the first listed player that belongs to a numbered enemy team, or null when the mission
// has only allied and neutral players. The pointer leads into the mission's own list.
const MissionPlayerEntry* CampaignMission::GetEnemyPlayer() const
{
    for (const MissionPlayerEntry& player : m_NonHumanPlayers)
    {
        if (player.team != MissionPlayerEntry::kAlliedTeam &&
            player.team != MissionPlayerEntry::kNeutralTeam)
        {
            return &player;
        }
    }
    return nullptr;
}

// Rebuilds the table kept by ReadScriptData in the given Lua state. False means that the mission
// has no script data or that it could not be read back.
bool CampaignMission::PushVeskData(lua_State* state) const
{
    if (m_VeskData == nullptr)
    {
        return false;
    }
    // Reads through a separate stream attached to the same buffer, so the stored stream keeps its
    // own position and the data can be pushed again on every call.
    fs::RamStream view;
    if (!view.Attach(m_VeskData->GetBuffer(), m_VeskData->GetBufferLength()))
    {
        return false;
    }
    fs::ByteStreamAdapter in(view);
    return ReadLuaValue(state, in) >= 0;
}

const CampaignComment* CampaignMission::GetComment(int32_t index) const
{
    return index >= 0 && index < GetCommentCount() ? &m_Comments[index] : nullptr;
}

// Copies the first comment with this serial into `out`; when none has it, `out` is left as it was.
bool CampaignMission::FindComment(int32_t serial, CampaignComment& out) const
{
    for (const CampaignComment& comment : m_Comments)
    {
        if (comment.GetSerial() == serial)
        {
            out = comment;
            return true;
        }
    }
    return false;
}

// Counts the kinds of choice the definition names, from 0 to 3, without the guaranteed reward.
// With wargear and a category set but no global ability the count is 2. A category is counted even
// when the campaign already owns all of it, so GetCategoryReward may still return null for a
// counted one.
int32_t CampaignMission::GetRewardCount() const
{
    return (m_ArmyBuilderWargear != nullptr ? 1 : 0) + (m_ArmyBuilderCategory != -1 ? 1 : 0) +
           (m_ArmyBuilderGlobalAbility != -1 ? 1 : 0);
}

// Tries the army category first, then the global upgrade, then the wargear. The category yields
// nothing when it is -1 or fully unlocked, so a mission can fall through to its global upgrade
// late in a campaign. The result is null when none of the three is available.
const PropertyBagGroup* CampaignMission::GetGuaranteedReward(const char* raceKey) const
{
    if (const PropertyBagGroup* reward =
            GetNextArmyCategoryReward(raceKey, m_GuaranteedArmyBuilder))
    {
        return reward;
    }
    return m_GuaranteedGlobalUpgrade != nullptr ? m_GuaranteedGlobalUpgrade : m_GuaranteedWargear;
}

const PropertyBagGroup* CampaignMission::GetCategoryReward(const char* raceKey) const
{
    return GetNextArmyCategoryReward(raceKey, m_ArmyBuilderCategory);
}

const PropertyBagGroup* CampaignMission::GetGlobalAbilityReward(const char* raceKey) const
{
    return GetNextArmyCategoryReward(raceKey, m_ArmyBuilderGlobalAbility);
}

// Records the completion time and marks the mission complete. The failed flag and the fail count
// are separate and stay as they are.
void CampaignMission::SetComplete(int32_t seconds)
{
    m_CompletionSeconds = seconds;
    m_Complete = true;
}
