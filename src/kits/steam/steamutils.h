#pragma once

// The Steam client's utilities: the user's country, the service's clock, the application id,
// images, the overlay's notification corner, the warning hook and the results of
// asynchronous calls (steamcallbacks.h). Null before SteamAPI_Init and after
// SteamAPI_Shutdown. The offline client's country is kOfflineCountry (it cannot locate the
// user), its clock the machine's, its call results those of the calls it could not make.

#include <cstdint>

#include "kits/steam/steamtypes.h"

// Corners of the screen for the overlay's notifications.
enum class SteamNotificationPosition : int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};

// Receives the client's warnings: severity (0 message, 1 warning) and the text.
using SteamAPIWarningMessageHook_t = void (*)(int severity, const char* text);

class ISteamUtils
{
public:
    virtual ~ISteamUtils() = default;

    // Two-letter country code of the user ("US", "DE"...), never null.
    virtual const char* GetIPCountry() = 0;
    // Seconds since 1970 by the service's clock (the machine's while offline).
    virtual uint32_t GetServerRealTime() = 0;
    // 1 (public) when logged on; 0 when the client has no universe.
    virtual int GetConnectedUniverse() = 0;
    virtual AppId_t GetAppID() = 0;
    // Images named by an image handle (avatars); false for an unknown handle.
    virtual bool GetImageSize(int image, uint32_t* width, uint32_t* height) = 0;
    virtual bool GetImageRGBA(int image, uint8_t* destination, int destinationSize) = 0;
    virtual void SetOverlayNotificationPosition(SteamNotificationPosition position) = 0;
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;

    // The result of an asynchronous call (SteamKit::CallResults::Poll).
    virtual bool GetAPICallResult(SteamAPICall_t call, void* callback, int callbackSize,
                                  int callbackExpected, bool* failed) = 0;
    virtual ESteamAPICallFailure GetAPICallFailureReason(SteamAPICall_t call) = 0;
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
