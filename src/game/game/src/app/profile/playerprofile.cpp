/*
 * Keeps a player's settings in a Lua state that is loaded from and saved to one file. The setters
 * change only the state in memory; nothing reaches the file until Save. The methods taking a table
 * go through Enter, which creates a missing table even for a read, while those taking a section go
 * through EnterForWrite or EnterForRead, so that reads create nothing. The table entered last is
 * shared by all methods, so every successful entry must be matched by Leave, or later calls would
 * work in the wrong table.
 */
#include "game/game/src/app/profile/playerprofile.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <lua.hpp>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"

// The settings start as an empty state, so the accessors work without a Load.
PlayerProfile::PlayerProfile(std::u16string_view name, std::string settingsPath)
    : m_name(name.substr(0, std::min(name.size(), kMaxNameLength))),
      m_settingsPath(std::move(settingsPath)),
      m_settings(std::make_unique<Velloc>("playercfg"))
{
}

// Defined here because the header only declares Velloc, and unique_ptr needs the complete type to
// delete it.
PlayerProfile::~PlayerProfile() = default;

bool PlayerProfile::Load()
{
    std::error_code error;
    // The error_code overload does not throw for file system errors; a failed query answers false
    // and is treated like a missing file.
    if (!std::filesystem::exists(m_settingsPath, error))
    {
        return true;
    }
    // Loaded into a fresh state that replaces the old one only on success, so a failed load leaves
    // the current settings in place. After a successful one, references obtained earlier from
    // GetSettings are dangling.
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

// The result has to be handed to Leave, which pops a table only if one was pushed; for the globals
// there is nothing to pop.
bool PlayerProfile::Enter(const char* table)
{
    if (table == nullptr || *table == '\0')
    {
        return false;
    }
    return m_settings->PushTable(table, true);
}

void PlayerProfile::Leave(bool entered) const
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
    // Any failed read puts the default under the key, whereas GetIntOrDefault does so only if the
    // key is missing. The value is set again first, in case the failed read changed it.
    if (!VellocGetFloat(*m_settings, key, value))
    {
        value = defaultValue;
        m_settings->SetNumber(key, static_cast<double>(defaultValue));
    }
    Leave(entered);
    return value;
}

void PlayerProfile::GetIntOrDefault(const char* table, const char* key, int32_t& out,
                                    int32_t defaultValue)
{
    const bool entered = Enter(table);
    int value = defaultValue;
    if (!VellocGetInt(*m_settings, key, value))
    {
        value = defaultValue;
        // A value of another type stays as it is.
        if (m_settings->GetType(key) == LUA_TNIL)
        {
            m_settings->SetNumber(key, static_cast<double>(defaultValue));
        }
    }
    Leave(entered);
    out = value;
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

// Only nil counts as missing, so a stored false is present. Asking about a table that does not
// exist creates it, since Enter does.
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
    // The count is made anew by walking the entered table, so its cost grows with the number of
    // keys.
    for (auto it = m_settings->IterateBegin(); it != m_settings->IterateEnd(); ++it)
    {
        ++count;
    }
    Leave(entered);
    return count;
}

// The two results differ: the return value says whether the write may go ahead, `entered` whether
// Leave has a table to pop. For the top level the answer is true with `entered` false.
bool PlayerProfile::EnterForWrite(const char* section, bool& entered)
{
    entered = false;
    if (section == nullptr || *section == '\0')
    {
        return true;
    }
    // Looked up before PushTable, so that a plain value stored under the section's name, such as a
    // number, stops the write.
    const int type = m_settings->GetType(section);
    if (type != LUA_TNIL && type != LUA_TTABLE)
    {
        dbTracef("GAME -- Profile setting '%s' is no section; nothing written", section);
        return false;
    }
    entered = m_settings->PushTable(section, true);
    return entered;
}

bool PlayerProfile::EnterForRead(const char* section, bool& entered) const
{
    entered = false;
    if (section == nullptr || *section == '\0')
    {
        return true;
    }
    // Passing false keeps PushTable from creating the section. The method can be const because the
    // state is reached through a pointer.
    entered = m_settings->PushTable(section, false);
    return entered;
}

void PlayerProfile::GetSettingBool(const char* section, const char* key, bool& out,
                                   bool defaultValue)
{
    // The strict read fails both for a missing key and for a value of another type, so the type is
    // looked up again below to tell them apart. With the number 1 stored, the caller gets the
    // default and the 1 stays; with nothing stored, the default is written, along with its section
    // if needed.
    if (ReadSettingBool(section, key, out))
    {
        return;
    }
    out = defaultValue;
    bool entered = false;
    if (EnterForWrite(section, entered))
    {
        if (m_settings->GetType(key) == LUA_TNIL)
        {
            m_settings->SetBoolean(key, defaultValue);
        }
        Leave(entered);
    }
}

void PlayerProfile::GetSettingString(const char* section, const char* key, std::string& out,
                                     std::string_view defaultValue)
{
    if (ReadSettingString(section, key, out))
    {
        return;
    }
    out.assign(defaultValue);
    bool entered = false;
    if (EnterForWrite(section, entered))
    {
        if (m_settings->GetType(key) == LUA_TNIL)
        {
            m_settings->SetString(key, defaultValue);
        }
        Leave(entered);
    }
}

void PlayerProfile::SetSettingBool(const char* section, const char* key, bool value)
{
    bool entered = false;
    // A refused section drops the write with only a trace; the caller gets no sign of it. The
    // other two setters behave alike.
    if (EnterForWrite(section, entered))
    {
        m_settings->SetBoolean(key, value);
        Leave(entered);
    }
}

void PlayerProfile::SetSettingInt(const char* section, const char* key, int32_t value)
{
    bool entered = false;
    if (EnterForWrite(section, entered))
    {
        // A double holds every int32_t exactly, so ReadSettingInt gets back the same number.
        m_settings->SetNumber(key, static_cast<double>(value));
        Leave(entered);
    }
}

void PlayerProfile::SetSettingString(const char* section, const char* key, std::string_view value)
{
    bool entered = false;
    if (EnterForWrite(section, entered))
    {
        m_settings->SetString(key, value);
        Leave(entered);
    }
}

bool PlayerProfile::ReadSettingBool(const char* section, const char* key, bool& out) const
{
    bool entered = false;
    if (!EnterForRead(section, entered))
    {
        return false;
    }
    bool value = false;
    const bool found =
        m_settings->GetType(key) == LUA_TBOOLEAN && m_settings->GetBoolean(key, value);
    Leave(entered);
    if (found)
    {
        out = value;
    }
    return found;
}

bool PlayerProfile::ReadSettingNumber(const char* section, const char* key, double& out) const
{
    bool entered = false;
    if (!EnterForRead(section, entered))
    {
        return false;
    }
    double value = 0.0;
    const bool number =
        m_settings->GetType(key) == LUA_TNUMBER && m_settings->GetNumber(key, value);
    // Left before the checks below, so that the early return cannot leave the section entered. The
    // finite test then turns away NaN and infinities.
    Leave(entered);
    if (!number || !std::isfinite(value))
    {
        return false;
    }
    out = value;
    return true;
}

bool PlayerProfile::ReadSettingInt(const char* section, const char* key, int32_t& out) const
{
    double value = 0.0;
    // The read comes first, so the comparisons see only a number that was found. 3.5 fails because
    // its floor is 3, and 2147483648 fails the upper bound; the cast is therefore always in range.
    if (!ReadSettingNumber(section, key, value) || value != std::floor(value) ||
        value < INT32_MIN || value > INT32_MAX)
    {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool PlayerProfile::ReadSettingString(const char* section, const char* key, std::string& out) const
{
    bool entered = false;
    if (!EnterForRead(section, entered))
    {
        return false;
    }
    std::string value;
    // Lua converts numbers to strings on request, so the type test is what makes a stored 5 fail
    // here instead of coming back as "5".
    const bool found = m_settings->GetType(key) == LUA_TSTRING && m_settings->GetString(key, value);
    Leave(entered);
    if (found)
    {
        out = std::move(value);
    }
    return found;
}
