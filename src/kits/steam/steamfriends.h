#pragma once

// The Steam client's friends interface: the local user's persona, friends and clans, what is
// known of other users, and the client's overlay. Null before SteamAPI_Init and after
// SteamAPI_Shutdown. The offline client knows no friends, no clans and no other user; its
// persona name is "" and its overlay only records the last request (SteamKit below).
//
// Texts are UTF-8 and stay valid until the next call of the same function. A user the client
// knows nothing of answers "" (names) and Offline (states).

#include <cstdint>
#include <string>

#include "kits/steam/steamtypes.h"

class ISteamFriends
{
public:
    virtual ~ISteamFriends() = default;

    virtual const char* GetPersonaName() = 0;
    virtual EPersonaState GetPersonaState() = 0;

    // Friends: the users whose relationship matches one of `friendFlags` (EFriendFlags bits).
    virtual int GetFriendCount(int friendFlags) = 0;
    // The nil id for an index out of range.
    virtual CSteamID GetFriendByIndex(int index, int friendFlags) = 0;
    virtual EFriendRelationship GetFriendRelationship(CSteamID user) = 0;
    virtual EPersonaState GetFriendPersonaState(CSteamID user) = 0;
    virtual const char* GetFriendPersonaName(CSteamID user) = 0;
    // False (and `info` untouched) when the user plays no game the client knows of.
    virtual bool GetFriendGamePlayed(CSteamID user, FriendGameInfo_t* info) = 0;

    // The clans (groups) the local user is a member of.
    virtual int GetClanCount() = 0;
    virtual CSteamID GetClanByIndex(int index) = 0;
    virtual const char* GetClanName(CSteamID clan) = 0;
    virtual const char* GetClanTag(CSteamID clan) = 0;
    // The local user's membership rank in one of its clans, as the online service keeps it
    // (0 a plain member); false (`rank` untouched) for a clan it is not in. The offline client
    // is in none.
    virtual bool GetClanMemberRank(CSteamID /*clan*/, uint32_t* /*rank*/) { return false; }

    // Asks the service for what it knows of `user`; true when a PersonaStateChange_t will
    // follow, false when the client already knows the user (or cannot ask).
    virtual bool RequestUserInformation(CSteamID user, bool requireNameOnly) = 0;

    // Avatars: an image handle for ISteamUtils::GetImageSize/GetImageRGBA; 0 none.
    virtual int GetSmallFriendAvatar(CSteamID user) = 0;
    virtual int GetMediumFriendAvatar(CSteamID user) = 0;
    virtual int GetLargeFriendAvatar(CSteamID user) = 0;

    // Records that the local user played with `user` (the client's recent players).
    virtual void SetPlayedWith(CSteamID user) = 0;
    // Whether `user` is heard speaking in the game's voice chat.
    virtual void SetInGameVoiceSpeaking(CSteamID user, bool speaking) = 0;

    // The overlay: a page of the client ("friends", "community"...), a page about a user
    // ("steamid", "chat"...), a web page, the lobby invitation dialog.
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamID) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayInviteDialog(CSteamID lobby) = 0;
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

// Records an overlay request of the offline client (it has no overlay to open).
void RecordOfflineOverlayRequest(const char* dialog, uint64_t steamID);

// Every SetInGameVoiceSpeaking the client (online or offline) was given is traced and
// recorded here: the last one and how many since the client started.
struct SpeakingRequest
{
    uint64_t steamID = 0;
    bool speaking = false;
};
void RecordInGameVoiceSpeaking(CSteamID user, bool speaking);
SpeakingRequest GetLastInGameVoiceSpeaking();
int GetInGameVoiceSpeakingCount();

// The client's start: no request yet.
void ResetOfflineFriends();

// Tests: answer with this interface (not owned); null removes it again.
void SetFriendsForTesting(ISteamFriends* friends);
}  // namespace SteamKit
