#pragma once

// The kit's side of the online client's life: started by SteamAPI_Init when a service is
// configured (SteamKit::SetOnlineService), pumped by SteamAPI_RunCallbacks, stopped by
// SteamAPI_Shutdown; and the online interfaces the accessors answer while it runs.

#include <cstdint>
#include <string>

class ISteamFriends;
class ISteamMatchmaking;
class ISteamRemoteStorage;
class ISteamUser;
class ISteamUserStats;
class ISteamUtils;

namespace SteamKit::Online
{
class OnlineClient;
class OnlineNetworking;

// The running client; null offline (no service configured, or no client runs).
OnlineClient* GetClient();
void StartClient();
void StopClient();
void PumpClient();
// Runs the test's wait hook; false when none is installed.
bool RunOnlineWaitHook();

// The online interfaces; null while no online client runs.
ISteamUser* GetOnlineUser();
ISteamFriends* GetOnlineFriends();
ISteamMatchmaking* GetOnlineMatchmaking();
OnlineNetworking* GetOnlineNetworking();
ISteamRemoteStorage* GetOnlineRemoteStorage();
ISteamUtils* GetOnlineUtils();
ISteamUserStats* GetOnlineUserStats();

// The service's HTTP side as it announced it at login: host (an address) and port; false
// while no online client is logged on or the service announced none.
bool GetServiceHttpEndpoint(std::string& host, uint16_t& port);
}  // namespace SteamKit::Online
