#pragma once

// The kit's side of the online client's life: started by SteamAPI_Init when a service is
// configured (SteamKit::SetOnlineService), pumped by SteamAPI_RunCallbacks, stopped by
// SteamAPI_Shutdown; and the online interfaces the accessors answer while it runs.

class ISteamFriends;
class ISteamMatchmaking;
class ISteamRemoteStorage;
class ISteamUser;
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
}  // namespace SteamKit::Online
