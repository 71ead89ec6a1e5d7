#pragma once

// The Steam client's application interface, as far as the program asks it. There is no Steam
// client here: SteamApps() answers null (the client is not running), and every caller then
// does without. Tests install an interface of their own.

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
// Tests: answer with this interface (not owned); null goes back to no client.
void SetAppsForTesting(ISteamApps* apps);
}  // namespace SteamKit
