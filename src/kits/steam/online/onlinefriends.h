#pragma once

// ISteamFriends of the online client (steamfriends.h): the persona from the login answer,
// friends, clans and other users from the friends model (onlinefriendsmodel.h). Avatars answer
// 0 (the service keeps no images); the recent players and who speaks are recorded here; the
// overlay openers are recorded as the offline client's (there is no overlay).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kits/steam/steamfriends.h"

namespace SteamKit::Online
{
class OnlineClient;

class OnlineFriends : public ISteamFriends
{
public:
    explicit OnlineFriends(OnlineClient& client) : m_client(client) {}

    const char* GetPersonaName() override;
    EPersonaState GetPersonaState() override;

    int GetFriendCount(int friendFlags) override;
    CSteamID GetFriendByIndex(int index, int friendFlags) override;
    EFriendRelationship GetFriendRelationship(CSteamID user) override;
    EPersonaState GetFriendPersonaState(CSteamID user) override;
    const char* GetFriendPersonaName(CSteamID user) override;
    bool GetFriendGamePlayed(CSteamID user, FriendGameInfo_t* info) override;

    int GetClanCount() override;
    CSteamID GetClanByIndex(int index) override;
    const char* GetClanName(CSteamID clan) override;
    const char* GetClanTag(CSteamID clan) override;
    bool GetClanMemberRank(CSteamID clan, uint32_t* rank) override;

    bool RequestUserInformation(CSteamID user, bool requireNameOnly) override;

    int GetSmallFriendAvatar(CSteamID) override { return 0; }
    int GetMediumFriendAvatar(CSteamID) override { return 0; }
    int GetLargeFriendAvatar(CSteamID) override { return 0; }

    void SetPlayedWith(CSteamID user) override;
    void SetInGameVoiceSpeaking(CSteamID user, bool speaking) override;

    void ActivateGameOverlay(const char* dialog) override;
    void ActivateGameOverlayToUser(const char* dialog, uint64_t steamID) override;
    void ActivateGameOverlayToWebPage(const char* url) override;
    void ActivateGameOverlayInviteDialog(CSteamID lobby) override;

    // What was recorded: the users played with (most recent last, each once) and who speaks.
    const std::vector<CSteamID>& GetPlayedWith() const { return m_playedWith; }
    bool IsSpeaking(CSteamID user) const;

private:
    // The friends matching `friendFlags`, in id order.
    std::vector<CSteamID> Matching(int friendFlags) const;

    OnlineClient& m_client;
    std::vector<CSteamID> m_playedWith;
    std::map<uint64_t, bool> m_speaking;
    std::string m_friendName;  // GetFriendPersonaName's text
    std::string m_clanName;
    std::string m_clanTag;
};
}  // namespace SteamKit::Online
