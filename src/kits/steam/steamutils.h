#pragma once

// The Steam client's utilities, as far as the program asks them: the user's country and the
// corner where the client's overlay shows its notifications. While the offline client runs
// (steamclient.h), SteamUtils() answers its interface: the country is kOfflineCountry (an
// offline client cannot locate the user) and the notification corner is only remembered,
// since there is no overlay. Null before SteamAPI_Init and after SteamAPI_Shutdown.

#include <cstdint>

// Corners of the screen for the overlay's notifications.
enum class SteamNotificationPosition : int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};

class ISteamUtils
{
public:
    virtual ~ISteamUtils() = default;

    // Two-letter country code of the user ("US", "DE"...), never null.
    virtual const char* GetIPCountry() = 0;
    virtual void SetOverlayNotificationPosition(SteamNotificationPosition position) = 0;
};

// Null while no Steam client runs.
ISteamUtils* SteamUtils();

namespace SteamKit
{
// The corner last given to the offline client (TopLeft, the client's default, after each
// SteamAPI_Init).
SteamNotificationPosition GetOfflineNotificationPosition();

// Tests: answer with this interface (not owned); null removes it again.
void SetUtilsForTesting(ISteamUtils* utils);

// The client's start: the offline utilities back to their start state.
void ResetOfflineUtils();
}  // namespace SteamKit
