#pragma once

// One player profile: its name and its settings, a Lua state of nested tables kept in the
// profile's settings file. Main thread.

#include <cstdint>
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
    // A whole-number field: the value read, or, when the key holds no whole number, the
    // default; a missing key then takes the default, so that the next read finds it (a value
    // of another type is left as it is).
    void GetIntOrDefault(const char* table, const char* key, int32_t& out, int32_t defaultValue);
    void SetString(const char* table, const char* key, std::string_view text);
    bool GetString(const char* table, const char* key, std::string& out);
    // A boolean field; GetBool answers false (out unchanged) when the key holds no boolean.
    void SetBool(const char* table, const char* key, bool value);
    bool GetBool(const char* table, const char* key, bool& out);
    // Whether the key holds a value, and the number of string and number keys of a table.
    bool HasKey(const char* table, const char* key);
    size_t CountKeys(const char* table);

    // Settings addressed by a section (a table of the top level; null or empty: the top level)
    // and a key. GetSettingBool and GetSettingString answer the stored value; when the key is
    // missing they answer the default and write it under the key, so the next read finds it. A
    // value of another type is left as it is and answers the default.
    void GetSettingBool(const char* section, const char* key, bool& out, bool defaultValue);
    void GetSettingString(const char* section, const char* key, std::string& out,
                          std::string_view defaultValue);
    void SetSettingBool(const char* section, const char* key, bool value);
    void SetSettingInt(const char* section, const char* key, int32_t value);
    void SetSettingString(const char* section, const char* key, std::string_view value);
    // Reads that write nothing and create no section: false, `out` unchanged, when the section
    // or the key is missing or holds another type (for the int: no whole number in range).
    bool ReadSettingBool(const char* section, const char* key, bool& out) const;
    bool ReadSettingInt(const char* section, const char* key, int32_t& out) const;
    // Any finite number.
    bool ReadSettingNumber(const char* section, const char* key, double& out) const;
    bool ReadSettingString(const char* section, const char* key, std::string& out) const;

private:
    // Enters the named table (created when missing); false for the globals.
    bool Enter(const char* table);
    // For a write to a section: false when the section exists but is no table (nothing is
    // written then, traced), else enters it like Enter.
    bool EnterForWrite(const char* section, bool& entered);
    // For a read: enters an existing section only; false when a named section is missing.
    bool EnterForRead(const char* section, bool& entered) const;
    void Leave(bool entered) const;

    std::u16string m_name;
    std::string m_settingsPath;
    std::unique_ptr<Velloc> m_settings;
};
