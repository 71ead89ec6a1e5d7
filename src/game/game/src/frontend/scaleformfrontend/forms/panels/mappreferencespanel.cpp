/*
 * Builds one list of map marks per automatch type from the catalog, lays the profile's stored
 * marks over it, and lets the player edit a copy on the screen movie. Two sets of marks exist:
 * m_preferences holds the accepted ones, m_editing the ones being changed for the shown type. Row
 * presses alter only the copy; both are tied together by list index. Edits travel back as
 * comma-separated text through the same handlers the clip's events use, so the veto limit is
 * checked in one place. A save writes m_preferences to the profile, while a cancel refills the
 * copy from it.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/mappreferencespanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/locstring.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/scaleform/sfcalls.h"

namespace
{
constexpr uint32_t kMaxVetoes = 4;
constexpr float kVetoShare = 0.4f;
constexpr int32_t kSoundClick = 2;
constexpr int32_t kSoundCancel = 1;
constexpr int32_t kSoundToggleOff = 4;
constexpr int32_t kSoundToggleOn = 5;

PlayerProfile* GetProfile()
{
    const PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    return profiles != nullptr ? profiles->GetCurrentProfile() : nullptr;
}

// A preference as stored: 0, 1 or 2; anything else is neutral.
int32_t ClampPreference(double value)
{
    if (value == 1.0)
    {
        return Net::QuickMatchMap::kPreferred;
    }
    return value == 2.0 ? Net::QuickMatchMap::kVetoed : Net::QuickMatchMap::kNeutral;
}

std::string TypeTableName(uint32_t matchType)
{
    return MapPreferencesPanel::kTypeTablePrefix + std::to_string(matchType);
}

// The inverse of ParsePreferenceList: marks 0, 2, 1 become "0,2,1", and an empty list becomes an
// empty text, which parses back to an empty list.
std::string JoinPreferences(const std::vector<int32_t>& values)
{
    std::string text;
    for (const int32_t value : values)
    {
        if (!text.empty())
        {
            text += ',';
        }
        text += std::to_string(value);
    }
    return text;
}

// Saving and loading both build the key here, so a name cut to fit is still found under the same
// shortened key. The prefix counts towards the limit: "map_" takes 4 of the 127 bytes and leaves
// 123 for the name.
std::string MapKey(const std::u16string& mapName)
{
    std::string key = MapPreferencesPanel::kMapKeyPrefix + base::Utf16ToUtf8(mapName);
    if (key.size() > MapPreferencesPanel::kMaxMapKeyLength)
    {
        key.resize(MapPreferencesPanel::kMaxMapKeyLength);
    }
    return key;
}

// The maps the display names of a type come from: the free-for-all maps for the free-for-all
// types, else the player-versus-player maps.
std::vector<ScenarioInfo> NamedScenarios(uint32_t matchType)
{
    std::vector<ScenarioInfo> scenarios;
    if (const WorldManager* world = WorldManager::Instance())
    {
        if (matchType == MapPreferencesPanel::kFreeForAllSoloType ||
            matchType == MapPreferencesPanel::kFreeForAllTeamType)
        {
            world->GetFreeForAllScenarios(scenarios);
        }
        else
        {
            world->GetPvPScenarios(scenarios);
        }
    }
    return scenarios;
}

// The UTF-8 form of a map file name, cut at a character boundary to `limit` bytes.
std::string BoundedUtf8(const std::u16string& name, size_t limit)
{
    std::string text = base::Utf16ToUtf8(name);
    if (text.size() > limit)
    {
        size_t end = limit;
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte. With limit 127 and a three-byte character starting at byte 126,
        // byte 127 is a continuation, the cut moves to 126 and the whole character is dropped.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        {
            --end;
        }
        text.resize(end);
    }
    return text;
}
}  // namespace

MapPreferencesPanel::MapPreferencesPanel(SFMovie* movie) : BaseForm(movie) {}

MapPreferencesPanel::~MapPreferencesPanel() = default;

void MapPreferencesPanel::Initialize(const ChildRequest&)
{
    RegisterHandler("OnClickMap", EventDelegate(this, &MapPreferencesPanel::OnClickMap));
    RegisterHandler("OnClickSave", EventDelegate(this, &MapPreferencesPanel::OnClickSave));
    RegisterHandler("OnClickCancel", EventDelegate(this, &MapPreferencesPanel::OnClickCancel));
    // Emptied first because the loop below appends; a second run would otherwise list each map
    // twice.
    m_preferences.clear();
    const ContentManager* catalog = Catalog();
    const WorldManager* world = WorldManager::Instance();
    if (catalog != nullptr)
    {
        for (const ContentManager::QuickMatchMap& map : catalog->GetQuickMatchMaps())
        {
            // The type becomes an unsigned key below, where a negative one would turn into a huge
            // type number.
            if (map.modeType < 0)
            {
                continue;
            }
            Net::QuickMatchMap entry;
            entry.mapName = map.name;
            entry.matchTypeID = static_cast<uint32_t>(map.modeType);
            if (world != nullptr)
            {
                const ScenarioInfo scenario =
                    world->FindScenarioByFileName(base::Utf16ToUtf8(map.name), true);
                // A live ID of 0 counts as none, and the entry then keeps its default value.
                if (scenario.GetLiveID() != 0)
                {
                    entry.value = scenario.GetLiveID();
                }
            }
            m_preferences[entry.matchTypeID].push_back(std::move(entry));
        }
    }
    // The order matters: loading fills only maps already in the lists, and the limit can be judged
    // only once the stored marks are in.
    LoadMapPreferences();
    EnforceVetoLimit();
}

void MapPreferencesPanel::OnUnload()
{
    m_screen.Release();
}

void MapPreferencesPanel::ShowForMatchType(uint32_t matchType)
{
    // The screen comes up before the rows are sent, since ShowScreenRows does nothing without a
    // movie.
    ShowScreen();
    // The type starts as kNoMatchType, so the first opening for a real type builds the list. For
    // an unchanged type the lists are kept.
    if (matchType != m_matchType)
    {
        m_matchType = matchType;
        InvokeCreateMapList();
    }
    // Sent even when the type is unchanged, because HidePanel released the previous movie and the
    // new one has not been given these rows.
    ShowScreenRows();
    SetSaveButtonEnabled(true);
    SetScreenSaveEnabled(true);
    SetClipVisible(true);
}

void MapPreferencesPanel::OnClickMap(const char* text)
{
    std::vector<int32_t> values;
    // The marks are only judged here, not stored; the result decides whether saving is possible
    // and which sound plays.
    ParsePreferenceList(text != nullptr ? text : "", values);
    const bool within = IsWithinVetoLimit(values);
    SetSaveButtonEnabled(within);
    SetScreenSaveEnabled(within);
    PlayFrontEndSound(within ? kSoundToggleOn : kSoundToggleOff);
}

void MapPreferencesPanel::OnClickSave(const char* text)
{
    PlayFrontEndSound(kSoundClick);
    std::vector<int32_t> values;
    ParsePreferenceList(text != nullptr ? text : "", values);
    // Checked again at the save itself; a list over the limit changes nothing and leaves the panel
    // open.
    if (!IsWithinVetoLimit(values))
    {
        return;
    }
    const auto found = m_preferences.find(m_matchType);
    if (found != m_preferences.end())
    {
        std::vector<Net::QuickMatchMap>& maps = found->second;
        for (size_t i = 0; i < maps.size(); ++i)
        {
            // Marks are matched to maps by position. A map beyond the end of the list becomes
            // neutral, and a value other than 1 or 2 does too.
            maps[i].preference = i < values.size() ? ClampPreference(values[i]) : 0;
        }
    }
    SaveToProfile();
    HidePanel();
}

void MapPreferencesPanel::OnClickCancel(const char*)
{
    PlayFrontEndSound(kSoundCancel);
    // The movie's list goes back to the stored choices.
    InvokeCreateMapList();
    HidePanel();
}

void MapPreferencesPanel::OnScreenRow(const char* text)
{
    std::vector<int32_t> row;
    ParsePreferenceList(text != nullptr ? text : "", row);
    // The text must hold exactly one row number. The parser accepts no minus sign, so the cast
    // cannot meet a negative value; a row without a map is ignored.
    if (row.size() != 1 || static_cast<size_t>(row[0]) >= m_editing.size())
    {
        return;
    }
    int32_t& mark = m_editing[static_cast<size_t>(row[0])];
    // With kVetoed as 2 the mark runs 0, 1, 2 and back to 0. A step that exceeds the limit is
    // still kept in m_editing; the check through OnClickMap then disables saving until enough
    // vetoes are stepped on.
    mark = (mark + 1) % (Net::QuickMatchMap::kVetoed + 1);
    ShowScreenRows();
    OnClickMap(JoinPreferences(m_editing).c_str());
}

void MapPreferencesPanel::OnScreenSave(const char*)
{
    OnClickSave(JoinPreferences(m_editing).c_str());
}

void MapPreferencesPanel::ShowScreen()
{
    // Both conditions must hold to skip the work, so a lost movie is shown again and its events
    // are bound anew.
    if (m_screen.GetMovie() != nullptr && m_shown)
    {
        return;
    }
    if (m_screen.Show())
    {
        m_shown = true;
        m_screen.Bind("OnClickMapRow",
                      fastdelegate::MakeDelegate(this, &MapPreferencesPanel::OnScreenRow));
        m_screen.Bind("OnClickSave",
                      fastdelegate::MakeDelegate(this, &MapPreferencesPanel::OnScreenSave));
        m_screen.Bind("OnClickCancel",
                      fastdelegate::MakeDelegate(this, &MapPreferencesPanel::OnClickCancel));
    }
}

void MapPreferencesPanel::HidePanel()
{
    SetClipVisible(false);
    m_screen.Release();
    // Cleared so that the next ShowScreen loads the movie and binds its events again.
    m_shown = false;
}

void MapPreferencesPanel::ShowScreenRows()
{
    SFMovie* screen = m_screen.GetMovie();
    if (screen == nullptr)
    {
        return;
    }
    // Each row is sent, not just those with a map: with 5 maps, rows 5 to 11 get an empty text and
    // false, which clears what a longer list left there. Maps past the last row are not drawn, but
    // their marks stay in m_editing and are saved with the rest.
    for (int32_t row = 0; row < kScreenRows; ++row)
    {
        std::u16string text;
        const size_t index = static_cast<size_t>(row);
        if (index < m_shownNames.size() && index < m_editing.size())
        {
            text = m_shownNames[index];
            const int32_t mark = m_editing[index];
            if (mark != Net::QuickMatchMap::kNeutral)
            {
                text += u" - ";
                text += Localizer::GetString(mark == Net::QuickMatchMap::kVetoed ? kVetoedText
                                                                                 : kPreferredText)
                            .GetText();
            }
        }
        SFCallInvoke(screen, ("Receive_SetMapRow" + std::to_string(row)).c_str(),
                     {GFxValue::MakeStringW(text.c_str()), GFxValue::MakeBool(!text.empty())});
    }
}

void MapPreferencesPanel::SetScreenSaveEnabled(bool enabled)
{
    SFCallInvoke(m_screen.GetMovie(), "Receive_SetSaveButtonEnabled",
                 {GFxValue::MakeBool(enabled)});
}

void MapPreferencesPanel::SaveToProfile() const
{
    PlayerProfile* profile = GetProfile();
    if (profile == nullptr)
    {
        return;
    }
    Velloc& settings = profile->GetSettings();
    // The old table is dropped first because only non-neutral marks are written; otherwise a map
    // set back to neutral would keep its former mark in the profile.
    settings.SetNil(kProfileTable);
    if (!settings.PushTable(kProfileTable, true))
    {
        return;
    }
    for (const auto& [matchType, maps] : m_preferences)
    {
        if (!settings.PushTable(TypeTableName(matchType).c_str(), true))
        {
            // A failed push leaves nothing to pop, so the loop moves on without PopTable; each
            // successful push is paired with one pop.
            continue;
        }
        for (const Net::QuickMatchMap& map : maps)
        {
            if (map.preference != Net::QuickMatchMap::kNeutral)
            {
                settings.SetNumber(MapKey(map.mapName).c_str(), map.preference);
            }
        }
        settings.PopTable();
    }
    settings.PopTable();
}

void MapPreferencesPanel::LoadMapPreferences()
{
    PlayerProfile* profile = GetProfile();
    if (profile == nullptr)
    {
        return;
    }
    Velloc& settings = profile->GetSettings();
    if (!settings.PushTable(kProfileTable))
    {
        return;
    }
    // Driven by the catalog's lists, so stored marks for maps no longer listed are not picked up.
    // A type without a stored table keeps the marks it has.
    for (auto& [matchType, maps] : m_preferences)
    {
        if (!settings.PushTable(TypeTableName(matchType).c_str()))
        {
            continue;
        }
        for (Net::QuickMatchMap& map : maps)
        {
            double stored = 0.0;
            map.preference = settings.GetNumber(MapKey(map.mapName).c_str(), stored)
                                 ? ClampPreference(stored)
                                 : 0;
        }
        settings.PopTable();
    }
    settings.PopTable();
}

void MapPreferencesPanel::EnforceVetoLimit()
{
    for (auto& [matchType, maps] : m_preferences)
    {
        std::vector<int32_t> values;
        values.reserve(maps.size());
        for (const Net::QuickMatchMap& map : maps)
        {
            values.push_back(map.preference);
        }
        // Stored marks can exceed the limit when a type's list has shrunk: 3 vetoes fit 8 maps
        // (limit 3) but not 5 (limit 2). The whole type is reset, preferred marks included, and
        // the profile stays unchanged until the next save.
        if (!IsWithinVetoLimit(values))
        {
            for (Net::QuickMatchMap& map : maps)
            {
                map.preference = Net::QuickMatchMap::kNeutral;
            }
        }
    }
}

void MapPreferencesPanel::InvokeCreateMapList()
{
    const std::vector<Net::QuickMatchMap>& maps = GetRatings(m_matchType);
    const std::vector<ScenarioInfo> scenarios = NamedScenarios(m_matchType);
    LocString title;
    Localizer::FormatText(title, kListTitle, GetMapVetoLimit(maps.size()));
    FEHelpers::FormArguments list;
    list.Wide(title.GetText());
    // Both lists are refilled in the order of the type's maps, so index i means the same map in
    // m_editing, m_shownNames and the stored list. Any unsaved marks are lost here.
    m_editing.clear();
    m_shownNames.clear();
    for (const Net::QuickMatchMap& map : maps)
    {
        const std::string fileName = BoundedUtf8(map.mapName, kMaxMapFileNameBytes);
        std::u16string name;
        if (!FindScenarioDisplayName(scenarios, fileName, name))
        {
            dbTracef(
                "MapPreferencesPanel::InvokeCreateMapList() - failed to find a scenario "
                "name. use map file name.[%s]",
                fileName.c_str());
            name = map.mapName;
        }
        if (name.size() > kMaxMapDisplayName)
        {
            name.resize(kMaxMapDisplayName);
        }
        m_editing.push_back(map.preference);
        m_shownNames.push_back(name);
        list.Wide(m_shownNames.back()).Number(map.preference);
    }
    list.Send(*this, "Receive_CreateMapList");
    ShowScreenRows();
}

std::vector<Net::QuickMatchMap>& MapPreferencesPanel::GetRatings(uint32_t matchType)
{
    // The lookup itself inserts the empty list, so asking for an unknown type adds it to
    // m_preferences, and the later loops over the types visit it as well.
    return m_preferences[matchType];
}

void MapPreferencesPanel::AppendSearchMaps(std::vector<Net::QuickMatchMap>& out) const
{
    for (const auto& [matchType, maps] : m_preferences)
    {
        out.insert(out.end(), maps.begin(), maps.end());
    }
}

const ContentManager* MapPreferencesPanel::Catalog() const
{
    if (m_catalog != nullptr)
    {
        return m_catalog;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetContentManager() : nullptr;
}

uint32_t GetMapVetoLimit(size_t count)
{
    // Rounded down, so 2 maps (0.8) allow no veto, 3 maps (1.2) allow one and 7 maps (2.8) allow
    // two. The cap first matters at 13 maps, where 5.2 gives 5 and is lowered to 4.
    const auto limit = static_cast<uint32_t>(
        std::floor(static_cast<float>(static_cast<uint32_t>(count)) * kVetoShare));
    return std::min(limit, kMaxVetoes);
}

bool IsWithinVetoLimit(const std::vector<int32_t>& values)
{
    const auto vetoes = std::count(values.begin(), values.end(), Net::QuickMatchMap::kVetoed);
    // The limit comes from the number of values given, not from the type's map list: "2,2,0" has 3
    // values, a limit of 1 and 2 vetoes, so it fails.
    return static_cast<size_t>(vetoes) <= GetMapVetoLimit(values.size());
}

void ParsePreferenceList(std::string_view text, std::vector<int32_t>& out)
{
    out.clear();
    const char* next = text.data();
    const char* end = text.data() + text.size();
    // Each round must start on a digit, so "1,,2" yields only 1 and a leading minus or space
    // yields nothing. A trailing comma is harmless.
    while (next != end && out.size() < kMaxPreferenceValues && *next >= '0' && *next <= '9')
    {
        int32_t value = 0;
        const auto [after, error] = std::from_chars(next, end, value);
        if (error != std::errc())
        {
            // The numbers read before it remain in the list.
            return;  // out of range: reading stops
        }
        out.push_back(value);
        next = after;
        if (next != end && *next == ',')
        {
            ++next;
        }
    }
}

bool FindScenarioDisplayName(const std::vector<ScenarioInfo>& scenarios, std::string_view fileName,
                             std::u16string& out)
{
    // The first match wins. Without one, the output is left untouched and the caller falls back to
    // the file name.
    for (const ScenarioInfo& scenario : scenarios)
    {
        if (base::EqualsNoCase(scenario.GetFileName(), fileName))
        {
            out = scenario.GetName();
            return true;
        }
    }
    return false;
}
