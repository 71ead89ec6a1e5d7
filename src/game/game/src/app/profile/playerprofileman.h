#pragma once

// The player-profile manager: the list of known profiles, the current one, and the observers
// told when a profile becomes current or goes. Every profile keeps its settings in the user's
// "Settings" folder as "playercfg.lua"; the name of the first profile is kept in the name file
// "playername-UTF16.txt" there (a UTF-16 little-endian byte-order mark, then the name's
// characters). One manager, created by the "Profile Manager" start-up step. Main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game/src/app/profile/playerprofile.h"

class ConfigFile;

class PlayerProfileMan
{
public:
    class Observer
    {
    public:
        virtual ~Observer() = default;
        // A profile has become current (the answer is ignored).
        virtual bool OnProfileSelected() = 0;
        // The current profile is about to be saved and released.
        virtual void OnProfileReleasing() = 0;
        // The current profile goes; it is still current while observers are told.
        virtual void OnProfileCleared() = 0;
    };

    static constexpr const char* kSettingsFileName = "playercfg.lua";
    static constexpr const char* kNameFileName = "playername-UTF16.txt";
    static constexpr size_t kMaxStoredProfileNameLength = 59;

    // Creates the manager over a settings folder (with a trailing separator), creating the
    // folder when missing; a readable name file gives the first profile. False when the
    // manager exists already.
    static bool Create(const std::string& settingsFolder);
    // Drops the current profile without saving it.
    static void Destroy();
    // Null before Create and after Destroy.
    static PlayerProfileMan* Instance();

    // Observers (not owned).
    void AddObserver(Observer* observer);
    void RemoveObserver(Observer* observer);

    // The profile list
    size_t GetProfileCount() const { return m_names.size(); }
    const std::u16string& GetProfileName(size_t index) const { return m_names.at(index); }
    // Ignoring ASCII case; -1 when absent.
    int FindProfile(std::u16string_view name) const;
    void AddProfile(std::u16string_view name);
    // A new profile: writes its name file and adds it. False when a profile of that name
    // exists, or the folder or the name file cannot be written.
    bool CreateProfile(std::u16string_view name);

    // The current profile
    PlayerProfile* GetCurrentProfile() const { return m_current.get(); }
    // The manager's current profile; null without a manager or a current profile.
    static PlayerProfile* Current();
    bool HasCurrentProfile() const { return m_current != nullptr; }
    // Releases the current profile (saving it), then makes the named one current and loads it;
    // an empty name only releases. False when the name is not in the list.
    bool SetCurrentProfile(std::u16string_view name);
    // Observers told, the profile saved, then dropped.
    void ReleaseCurrentProfile();
    // Observers told, the profile destroyed without saving.
    void DropCurrentProfile();
    // "PlayerProfile" in a settings file: read back (the profile is made current when it is in
    // the list) and written (the current name, or "" without one).
    bool RestoreLastProfile(ConfigFile& settings);
    void StoreLastProfile(ConfigFile& settings) const;

    const std::string& GetSettingsFolder() const { return m_folder; }
    // "settings:/Profiles/<name>/" with the name reduced to SafeFolderName; false without a
    // current profile.
    bool GetCurrentProfileFolder(std::string& out) const;
    // The name as a folder name (UTF-8): letters and digits, blanks, "-" and "_" are kept,
    // every other character (separators, dots, drive colons, controls) becomes "_".
    static std::string SafeFolderName(std::u16string_view name);

private:
    explicit PlayerProfileMan(std::string folder) : m_folder(std::move(folder)) {}

    std::string m_folder;
    std::vector<std::u16string> m_names;
    std::unique_ptr<PlayerProfile> m_current;
    std::vector<Observer*> m_observers;
};

// The name file of a folder (with a trailing separator). Write: false when the file cannot be
// written whole. Read: false without the byte-order mark or any character; the name is cut to
// PlayerProfile::kMaxNameLength characters.
bool WritePlayerNameFile(std::u16string_view name, const std::string& folder);
bool ReadPlayerNameFile(const std::string& folder, std::u16string& name);
