#pragma once

// The mod manager: the mods of the installation, each described by a module file ("*.module"
// in the working folder), and the one that runs. A module file is an ini file whose section
// "global" holds "UIName", "Name", "Description" and "ModVersion", all required; a file
// without them is left out (traced). One manager, created by the mod's start-up with the
// locale name. Main thread.

#include <string>
#include <string_view>
#include <vector>

struct ModInfo
{
    std::string uiName;
    std::string name;  // at most kMaxNameLength characters
    std::string path;  // of the module file
    std::string version;
    std::string description;
};

class ModManager
{
public:
    static constexpr size_t kMaxNameLength = 31;
    static constexpr size_t kMaxTextLength = 255;
    static constexpr size_t kMaxVersionLength = 15;
    static constexpr const char* kModuleExtension = ".module";

    // Null before Create and after Destroy. Destroy shuts the current mod down first.
    static ModManager* Instance();
    static void Create(std::string_view locale);
    static void Destroy();

    explicit ModManager(std::string_view locale) : m_locale(locale) {}

    // The mods, by module file name; read from the working folder on first use.
    const std::vector<ModInfo>& GetMods();
    // Ignoring case; null when no mod has the name.
    const ModInfo* FindMod(std::string_view name);

    // Makes the mod current (shutting down the one running); true when it started.
    bool StartMod(const ModInfo& mod);
    void ShutdownCurrentMod();
    // Null when no mod runs.
    const ModInfo* GetCurrentMod() const;
    const std::string& GetLocale() const { return m_locale; }

private:
    void ReadModuleFiles();

    std::string m_locale;
    bool m_listed = false;
    std::vector<ModInfo> m_mods;
    int m_current = -1;  // index into m_mods
};
