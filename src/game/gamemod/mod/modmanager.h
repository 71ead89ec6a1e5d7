#pragma once

// The mod manager: the mods of the installation, each described by a module file ("*.module"
// in the working folder), and the one that runs with its data mounted. A module file is an ini
// file whose section "global" holds "UIName", "Name", "Description" and "ModVersion", all
// required (a file without them is left out, traced), and whose data sections, named by an
// alias, a colon and a part ("data:common", "data:english"), list "archive.01"... and
// "folder.01"... to mount under that alias.
//
// Initialising a mod mounts, with priorities by the platform's loading mode: every archive of
// "GameAssets\Mods\" (in name order), then "attrib:common", the locale's section and then
// "common" of "data", "sound" and "movies". Each section's archives and folders take one less
// than the one before, so the locale's files win over the common ones. A mount that fails
// leaves nothing mounted and no mod current; the text of the failure is kept for the shell.
// One manager, created by the mod's start-up with the locale name. Main thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/filesystem/archivemanager.h"
#include "engine/localizer/locstring.h"

class ConfigFile;

struct ModInfo
{
    LocString uiName;  // from the module's "UIName", a "$<id>" or a plain text
    std::string name;  // at most kMaxNameLength characters
    std::string path;  // of the module file
    std::string version;
    std::string description;
};

class ModManager
{
public:
    static constexpr size_t kMaxLocaleLength = 259;
    static constexpr size_t kMaxNameLength = 31;
    static constexpr size_t kMaxTextLength = 255;
    static constexpr size_t kMaxVersionLength = 15;
    static constexpr const char* kModulePattern = "*.module";
    static constexpr const char* kModArchiveFolder = "GameAssets\\Mods\\";
    static constexpr const char* kModArchivePattern = "*.sga";
    // The text of a failed mount, traced and handed to the shell.
    static constexpr const char* kMountFailureText =
        "Unable to mount all archives.  Is your .module file out of sync with your locale.ini "
        "file?";

    // Null before Create and after Destroy. Destroy shuts the current mod down first.
    static ModManager* Instance();
    static void Create(std::string_view locale);
    static void Destroy();

    explicit ModManager(std::string_view locale);
    ~ModManager();
    ModManager(const ModManager&) = delete;
    ModManager& operator=(const ModManager&) = delete;

    // The mods, by module file name; read from the working folder on first use.
    const std::vector<ModInfo>& GetMods();
    // Ignoring case; null when no mod has the name.
    const ModInfo* FindMod(std::string_view name);

    // Makes the mod of that name current and mounts its data, after shutting down the one
    // running. False when no mod has the name or its data did not all mount (GetMountFailure
    // then gives the text).
    bool InitializeMod(std::string_view name);
    // Unmounts the current mod's data; no mod is current after it.
    void Shutdown();
    // Null when no mod runs.
    const ModInfo* GetCurrentMod() const;
    const std::string& GetLocale() const { return m_locale; }
    // Empty unless the last InitializeMod failed to mount.
    const std::string& GetMountFailure() const { return m_mountFailure; }

    // Mounting. No priority skips that kind. Archives go under the alias before the colon of
    // the section name ("data:common" under "data"; "mod" under "data"), under the name
    // "DataMap-Archive-%02d"; folders under "DataMap-Folder-%02d". Both are remembered for
    // UnmountAll.
    fs::ArchiveManager::ArchiveId MountArchive(const std::string& section,
                                               const std::string& archivePath, int32_t priority);
    bool MountFolder(const std::string& alias, const std::string& folder, int32_t priority);
    // Mounts the sections "<alias>:<part>" of the current module file for each part in turn;
    // a missing section is skipped. A source that does not mount makes the result false, the
    // others are still tried.
    bool MountDataMaps(ConfigFile& module, const std::vector<std::string>& parts,
                       const std::string& alias, std::optional<int32_t> archivePriority,
                       std::optional<int32_t> folderPriority);
    void UnmountAll();

    // Names of the files (no folder) matching a pattern of '*' and '?' after an optional
    // folder ("GameAssets\Mods\*.sga"), ignoring ASCII case, in byte order.
    static std::vector<std::string> ListFiles(std::string_view pattern);

private:
    void ReadModuleFiles();
    bool MountCurrentMod();

    std::string m_locale;
    bool m_listed = false;
    std::vector<ModInfo> m_mods;
    int m_current = -1;  // index into m_mods
    std::string m_mountFailure;

    // What is mounted, for UnmountAll.
    std::vector<fs::ArchiveManager::ArchiveId> m_archives;
    std::vector<std::pair<std::string, std::string>> m_folders;  // (alias, source name)
};
