#include "kits/steam/steamfriends.h"

#include <atomic>
#include <mutex>

#include "engine/debug/trace.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/steamclient.h"
#include "kits/steam/steamoffline.h"

namespace
{
std::mutex g_requestMutex;  // guards the record below
SteamKit::OverlayRequest g_lastRequest;
int g_requestCount = 0;
SteamKit::SpeakingRequest g_lastSpeaking;
int g_speakingCount = 0;
std::atomic<ISteamFriends*> g_testFriends{nullptr};

}  // namespace

void SteamKit::RecordOfflineOverlayRequest(const char* dialog, uint64_t steamID)
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    g_lastRequest.dialog = dialog != nullptr ? dialog : "";
    g_lastRequest.steamID = steamID;
    ++g_requestCount;
    dbTracef("STEAM -- no overlay offline: page '%s' of user %llu not shown",
             g_lastRequest.dialog.c_str(), static_cast<unsigned long long>(steamID));
}

void SteamKit::RecordInGameVoiceSpeaking(CSteamID user, bool speaking)
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    g_lastSpeaking.steamID = user.ToUint64();
    g_lastSpeaking.speaking = speaking;
    ++g_speakingCount;
    dbTracef("STEAM -- in-game voice: user %llu %s",
             static_cast<unsigned long long>(g_lastSpeaking.steamID),
             speaking ? "speaking" : "silent");
}

namespace
{

SteamKit::OfflineFriends g_offlineFriends;
}  // namespace

ISteamFriends* SteamFriends()
{
    if (ISteamFriends* friends = g_testFriends.load())
    {
        return friends;
    }
    if (!SteamKit::IsClientRunning())
    {
        return nullptr;
    }
    if (ISteamFriends* online = SteamKit::Online::GetOnlineFriends())
    {
        return online;
    }
    return &g_offlineFriends;
}

namespace SteamKit
{
OverlayRequest GetLastOfflineOverlayRequest()
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    return g_lastRequest;
}

int GetOfflineOverlayRequestCount()
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    return g_requestCount;
}

SpeakingRequest GetLastInGameVoiceSpeaking()
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    return g_lastSpeaking;
}

int GetInGameVoiceSpeakingCount()
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    return g_speakingCount;
}

void ResetOfflineFriends()
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    g_lastRequest = {};
    g_requestCount = 0;
    g_lastSpeaking = {};
    g_speakingCount = 0;
}

void SetFriendsForTesting(ISteamFriends* friends)
{
    g_testFriends.store(friends);
}
}  // namespace SteamKit
