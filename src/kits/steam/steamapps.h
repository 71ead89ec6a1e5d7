#pragma once

// The Steam client's application interface, as far as the program asks it. The client here
// is our offline stand-in (steamclient.h): while it runs, SteamApps() answers its offline
// interface (language "english", never banned); before SteamAPI_Init and after
// SteamAPI_Shutdown it answers null and every caller does without. Tests install an interface
// of their own, which wins over the offline one.

class ISteamApps
{
public:
    virtual ~ISteamApps() = default;

    virtual bool BIsVACBanned() = 0;
    // The language the user runs the game in ("english", "polish"...); "" when unknown.
    virtual const char* GetCurrentGameLanguage() = 0;
};

// Null while no Steam client runs.
ISteamApps* SteamApps();

namespace SteamKit
{
// Tests: answer with this interface (not owned); null removes it again (then SteamApps()
// answers the offline client's interface while that runs, else null).
void SetAppsForTesting(ISteamApps* apps);
}  // namespace SteamKit
