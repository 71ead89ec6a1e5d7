#pragma once

// The Steam client's friends interface, as far as the program asks it: opening the client's
// overlay on a page of another user. While the offline client runs (steamclient.h),
// SteamFriends() answers its interface, which has no overlay: it records the request (the
// last dialog and user, and how many came since the client started) and opens nothing. Null
// before SteamAPI_Init and after SteamAPI_Shutdown.

#include <cstdint>
#include <string>

class ISteamFriends
{
public:
    virtual ~ISteamFriends() = default;

    // Opens the overlay's `dialog` page ("steamid", "chat"...) of the user.
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamID) = 0;
};

// Null while no Steam client runs.
ISteamFriends* SteamFriends();

namespace SteamKit
{
// What the offline client was last asked to open.
struct OverlayRequest
{
    std::string dialog;
    uint64_t steamID = 0;
};
OverlayRequest GetLastOfflineOverlayRequest();
// Requests since the client last started.
int GetOfflineOverlayRequestCount();

// The client's start: no request yet.
void ResetOfflineFriends();
}  // namespace SteamKit
