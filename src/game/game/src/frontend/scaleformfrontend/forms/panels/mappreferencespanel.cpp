#include "game/game/src/frontend/scaleformfrontend/forms/panels/mappreferencespanel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/formarguments.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/contentmanager.h"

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

std::string MapKey(const std::u16string& mapName)
{
    std::string key = MapPreferencesPanel::kMapKeyPrefix + base::Utf16ToUtf8(mapName);
    if (key.size() > MapPreferencesPanel::kMaxMapKeyLength)
    {
        key.resize(MapPreferencesPanel::kMaxMapKeyLength);
    }
    return key;
}

// The maps the display names come from: the team and the free-for-all maps.
std::vector<ScenarioInfo> NamedScenarios()
{
    std::vector<ScenarioInfo> scenarios;
    if (const WorldManager* world = WorldManager::Instance())
    {
        scenarios = world->GetScenarios(WorldManager::ScenarioList::TestAndMultiplayer);
        const std::vector<ScenarioInfo> freeForAll =
            world->GetScenarios(WorldManager::ScenarioList::FreeForAll);
        scenarios.insert(scenarios.end(), freeForAll.begin(), freeForAll.end());
    }
    return scenarios;
}
}  // namespace

MapPreferencesPanel::MapPreferencesPanel(SFMovie* movie) : BaseForm(movie) {}

MapPreferencesPanel::~MapPreferencesPanel() = default;

void MapPreferencesPanel::Initialize(const ChildRequest&)
{
    RegisterHandler("OnClickMap", EventDelegate(this, &MapPreferencesPanel::OnClickMap));
    RegisterHandler("OnClickSave", EventDelegate(this, &MapPreferencesPanel::OnClickSave));
    RegisterHandler("OnClickCancel", EventDelegate(this, &MapPreferencesPanel::OnClickCancel));
    m_preferences.clear();
    const ContentManager* catalog = Catalog();
    const WorldManager* world = WorldManager::Instance();
    if (catalog != nullptr)
    {
        for (const ContentManager::QuickMatchMap& map : catalog->GetQuickMatchMaps())
        {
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
                if (scenario.GetLiveID() != 0)
                {
                    entry.value = scenario.GetLiveID();
                }
            }
            m_preferences[entry.matchTypeID].push_back(std::move(entry));
        }
    }
    LoadFromProfile();
    EnforceVetoLimit();
}

void MapPreferencesPanel::ShowForMatchType(uint32_t matchType)
{
    if (matchType != m_matchType)
    {
        m_matchType = matchType;
        CreateMapList();
    }
    SetSaveButtonEnabled(true);
    SetClipVisible(true);
}

void MapPreferencesPanel::OnClickMap(const char* text)
{
    std::vector<int32_t> values;
    ParsePreferenceList(text != nullptr ? text : "", values);
    const bool within = IsWithinVetoLimit(values);
    SetSaveButtonEnabled(within);
    PlayFrontEndSound(within ? kSoundToggleOn : kSoundToggleOff);
}

void MapPreferencesPanel::OnClickSave(const char* text)
{
    PlayFrontEndSound(kSoundClick);
    std::vector<int32_t> values;
    ParsePreferenceList(text != nullptr ? text : "", values);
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
            maps[i].preference = i < values.size() ? ClampPreference(values[i]) : 0;
        }
    }
    SaveToProfile();
    SetClipVisible(false);
}

void MapPreferencesPanel::OnClickCancel(const char*)
{
    PlayFrontEndSound(kSoundCancel);
    // The movie's list goes back to the stored choices.
    CreateMapList();
    SetClipVisible(false);
}

void MapPreferencesPanel::SaveToProfile() const
{
    PlayerProfile* profile = GetProfile();
    if (profile == nullptr)
    {
        return;
    }
    Velloc& settings = profile->GetSettings();
    settings.SetNil(kProfileTable);
    if (!settings.PushTable(kProfileTable, true))
    {
        return;
    }
    for (const auto& [matchType, maps] : m_preferences)
    {
        if (!settings.PushTable(TypeTableName(matchType).c_str(), true))
        {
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

void MapPreferencesPanel::LoadFromProfile()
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
        if (!IsWithinVetoLimit(values))
        {
            for (Net::QuickMatchMap& map : maps)
            {
                map.preference = Net::QuickMatchMap::kNeutral;
            }
        }
    }
}

void MapPreferencesPanel::CreateMapList()
{
    const std::vector<ScenarioInfo> scenarios = NamedScenarios();
    FEHelpers::FormArguments list;
    const auto found = m_preferences.find(m_matchType);
    if (found != m_preferences.end())
    {
        for (const Net::QuickMatchMap& map : found->second)
        {
            std::u16string name;
            if (!FindScenarioDisplayName(scenarios, base::Utf16ToUtf8(map.mapName), name))
            {
                name = map.mapName;
            }
            list.Wide(name).Number(map.preference);
        }
    }
    list.Send(*this, "Receive_CreateMapList");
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
    const auto limit = static_cast<uint32_t>(
        std::floor(static_cast<float>(static_cast<uint32_t>(count)) * kVetoShare));
    return std::min(limit, kMaxVetoes);
}

bool IsWithinVetoLimit(const std::vector<int32_t>& values)
{
    const auto vetoes = std::count(values.begin(), values.end(), Net::QuickMatchMap::kVetoed);
    return static_cast<size_t>(vetoes) <= GetMapVetoLimit(values.size());
}

void ParsePreferenceList(std::string_view text, std::vector<int32_t>& out)
{
    out.clear();
    const char* next = text.data();
    const char* end = text.data() + text.size();
    while (next != end && out.size() < kMaxPreferenceValues && *next >= '0' && *next <= '9')
    {
        int32_t value = 0;
        const auto [after, error] = std::from_chars(next, end, value);
        if (error != std::errc())
        {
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
