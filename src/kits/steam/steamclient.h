#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kits/steam/steamtypes.h"

// Our stand-in for the Steam client. Without an online service (SetOnlineService below) it is an
// offline client that never touches the network; with one it is the client of our service
// (src/kits/steam/online/), offline until the service lets the user in. While it runs,
// SteamUser(), SteamFriends(), SteamMatchmaking(), SteamNetworking(), SteamRemoteStorage(),
// SteamUtils() and SteamApps() answer its interfaces (an interface a test installed first).
// Start and stop are thread-safe; the program calls them from the main thread at start-up and
// exit, and the online client is pumped on the thread that calls SteamAPI_RunCallbacks.

// Starts the client; true (it always starts, at once, even when the service cannot be
// reached). A second call while it runs changes nothing and answers true.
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

// The online service the client logs in to (src/kits/steam/online/): set before SteamAPI_Init;
// an empty host or user name leaves the client offline. SteamAPI_Init succeeds at once either
// way; the client then connects in the background (pumped by SteamAPI_RunCallbacks) and counts
// as offline (BLoggedOn false) until the service has let the user in.
void SetOnlineService(const std::string& host, uint16_t port, const std::string& userName);
bool IsOnlineServiceConfigured();
// Whether the running client is logged on to the online service.
bool IsOnline();

// The client's clock in milliseconds (heartbeats, silence, retries, the bounds of synchronous
// calls): a steady clock unless a test installs its own (not owned; null restores it).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() = 0;
};
void SetClockForTesting(Clock* clock);
int64_t NowMs();
// Tests: run while a synchronous call waits for its answer, in place of waiting on the socket
// (a test pumps an in-process service or moves its clock there); empty restores the wait.
void SetOnlineWaitHookForTesting(std::function<void()> hook);
}  // namespace SteamKit
