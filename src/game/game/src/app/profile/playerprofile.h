#pragma once

// One player profile: its name and its settings, a Lua state of nested tables kept in the
// profile's settings file. Main thread.

#include <memory>
#include <string>
#include <string_view>

class Velloc;

class PlayerProfile
{
public:
    static constexpr size_t kMaxNameLength = 19;

    // The name is cut to kMaxNameLength characters.
    PlayerProfile(std::u16string_view name, std::string settingsPath);
    ~PlayerProfile();
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    const std::u16string& GetName() const { return m_name; }
    const std::string& GetSettingsPath() const { return m_settingsPath; }
    Velloc& GetSettings() { return *m_settings; }

    // Reads the settings file; a missing file leaves the settings empty. False when the file
    // exists but does not load (the settings then stay empty).
    bool Load();
    // Writes the settings file (a temporary file renamed over the old one); false, traced
    // "GAME -- Failed to save player profile %ws", when that failed.
    bool Save();

    // Fields of a table of the settings (the globals for an empty table name). GetFloat
    // writes the default under a missing key and answers it.
    float GetFloat(const char* table, const char* key, float defaultValue);
    void SetFloat(const char* table, const char* key, float value);
    void SetString(const char* table, const char* key, std::string_view text);
    bool GetString(const char* table, const char* key, std::string& out);
    // A boolean field; GetBool answers false (out unchanged) when the key holds no boolean.
    void SetBool(const char* table, const char* key, bool value);
    bool GetBool(const char* table, const char* key, bool& out);
    // Whether the key holds a value, and the number of string and number keys of a table.
    bool HasKey(const char* table, const char* key);
    size_t CountKeys(const char* table);

private:
    // Enters the named table (created when missing); false for the globals.
    bool Enter(const char* table);
    void Leave(bool entered);

    std::u16string m_name;
    std::string m_settingsPath;
    std::unique_ptr<Velloc> m_settings;
};
