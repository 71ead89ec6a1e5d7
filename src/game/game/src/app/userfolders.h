#pragma once

// The user folders under the user storage folder, each registered as a path alias over the
// hard-disk source "hd" at priority 100:
//   "LOG"       the switch "logs", else "Logfiles\"
//   "SCREEN"    "Screenshots\"; with the switch "configtest" the logs folder
//   "SETTINGS"  "Settings\"          "PLAYBACK"  "Playback\"
//   "STATS"     "Settings\Stats\"    "CACHE"     "Cache\"
//   "SAVE"      "Saved Games\"       "BADGES"    "Badges\"
// and "MOVIES" over the installation's "GameAssets\Data\Movies" at priority 200. Each user
// folder is created (with its parents) when it does not exist.

#include <string>
#include <string_view>

// A folder that does not start with a separator (after the drive, when it names one: the
// first colon) lies under the user storage folder; one that does ("\\server\share",
// "C:\Logs", "/var/log/afl2") is taken as it is. Both '\' and '/' are separators.
std::string ResolveUserPath(std::string_view folder);

class UserFolders
{
public:
    UserFolders() = delete;

    // Creates the user folders and adds their aliases. At the first folder that cannot be
    // created or written, or alias that cannot be added, traces "Unable to mount alias
    // (%s, %s)!", removes what it added and returns false.
    static bool Setup();
    // Removes every alias Setup added; the folders stay on disk.
    static void Remove();

    // The disk folder of a user alias ('/' separators, with a trailing '/'), "" when Setup
    // has not added it.
    static std::string GetFolder(std::string_view alias);
};
