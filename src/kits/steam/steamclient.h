#pragma once

#include "kits/steam/steamtypes.h"

// Our stand-in for the Steam client: an offline client that starts and stops with the
// program and never touches the network. While it runs, SteamApps(), SteamUtils() and
// SteamFriends() answer its offline interfaces (steamapps.h, steamutils.h, steamfriends.h).
// Start and stop are thread-safe; the program calls them from the main thread at start-up and
// exit.

// Starts the offline client; true (it always starts). A second call while it runs changes
// nothing and answers true.
bool SteamAPI_Init();
// Stops the client; nothing happens when it does not run.
void SteamAPI_Shutdown();

namespace SteamKit
{
// What the offline client reports: the language "english" (no user choice is known) and the
// country "US" (it cannot locate the user without a network; the same answer a caller takes
// without any client).
inline constexpr const char* kOfflineLanguage = "english";
inline constexpr const char* kOfflineCountry = "US";

bool IsClientRunning();
// The application id the program runs as (reported to the service, compared with a friend's
// game); set before SteamAPI_Init.
inline constexpr AppId_t kDefaultAppID = 480200;
void SetAppID(AppId_t appID);
AppId_t GetAppID();
// Starts, counted since the process began (tests check that start-up and exit pair up).
int GetInitCount();
int GetShutdownCount();
}  // namespace SteamKit
