#include "game/game/src/app/profile/playerprofile.h"

#include <filesystem>
#include <system_error>

#include <lua.hpp>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

PlayerProfile::PlayerProfile(std::u16string_view name, std::string settingsPath)
    : m_name(name.substr(0, std::min(name.size(), kMaxNameLength))),
      m_settingsPath(std::move(settingsPath)),
      m_settings(std::make_unique<Velloc>("playercfg"))
{
}

PlayerProfile::~PlayerProfile() = default;

bool PlayerProfile::Load()
{
    std::error_code error;
    if (!std::filesystem::exists(m_settingsPath, error))
    {
        return true;
    }
    auto settings = std::make_unique<Velloc>("playercfg");
    if (!VellocSave::LoadLua(*settings, m_settingsPath.c_str(), VellocSave::Mode::Data))
    {
        dbTracef("GAME -- Unable to read the player profile settings '%s': %s",
                 m_settingsPath.c_str(), settings->GetLastError().c_str());
        return false;
    }
    m_settings = std::move(settings);
    return true;
}

bool PlayerProfile::Save()
{
    if (!VellocSave::SaveLua(*m_settings, m_settingsPath.c_str()))
    {
        dbTracef("GAME -- Failed to save player profile %ws", m_name.c_str());
        return false;
    }
    return true;
}

bool PlayerProfile::Enter(const char* table)
{
    if (table == nullptr || *table == '\0')
    {
        return false;
    }
    return m_settings->PushTable(table, true);
}

void PlayerProfile::Leave(bool entered)
{
    if (entered)
    {
        m_settings->PopTable();
    }
}

float PlayerProfile::GetFloat(const char* table, const char* key, float defaultValue)
{
    const bool entered = Enter(table);
    float value = defaultValue;
    if (!VellocGetFloat(*m_settings, key, value))
    {
        value = defaultValue;
        m_settings->SetNumber(key, static_cast<double>(defaultValue));
    }
    Leave(entered);
    return value;
}

void PlayerProfile::SetFloat(const char* table, const char* key, float value)
{
    const bool entered = Enter(table);
    m_settings->SetNumber(key, static_cast<double>(value));
    Leave(entered);
}

void PlayerProfile::SetString(const char* table, const char* key, std::string_view text)
{
    const bool entered = Enter(table);
    m_settings->SetString(key, text);
    Leave(entered);
}

bool PlayerProfile::GetString(const char* table, const char* key, std::string& out)
{
    const bool entered = Enter(table);
    const bool found = m_settings->GetString(key, out);
    Leave(entered);
    return found;
}

void PlayerProfile::SetBool(const char* table, const char* key, bool value)
{
    const bool entered = Enter(table);
    m_settings->SetBoolean(key, value);
    Leave(entered);
}

bool PlayerProfile::GetBool(const char* table, const char* key, bool& out)
{
    const bool entered = Enter(table);
    const bool found = m_settings->GetBoolean(key, out);
    Leave(entered);
    return found;
}

bool PlayerProfile::HasKey(const char* table, const char* key)
{
    const bool entered = Enter(table);
    const bool found = m_settings->GetType(key) != LUA_TNIL;
    Leave(entered);
    return found;
}

size_t PlayerProfile::CountKeys(const char* table)
{
    const bool entered = Enter(table);
    size_t count = 0;
    for (auto it = m_settings->IterateBegin(); it != m_settings->IterateEnd(); ++it)
    {
        ++count;
    }
    Leave(entered);
    return count;
}
