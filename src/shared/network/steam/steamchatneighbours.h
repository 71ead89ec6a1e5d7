#pragma once

// What the Steam chat service asks of the rest of the network layer: the chat object and the
// job drivers, the match the local machine is in (its description, players and session
// lines), the first party, the quick-match search and the command line. The base answers
// from the network manager's objects (nothing without one); tests give their own. Main thread.

#include <cstdint>
#include <string>
#include <vector>

namespace Net
{
class AsyncJobDriver;
class ChatInternal;
class MatchInfo;
class MatchPlayerInfo;
class PartyMemberInfo;

class SteamChatNeighbours
{
public:
    virtual ~SteamChatNeighbours() = default;

    // The chat object (channels, members and histories), or null.
    virtual ChatInternal* GetChat() const;
    // The driver of the jobs the interfaces create, and the one that steps the chat service's
    // two permanent jobs; null without them.
    virtual AsyncJobDriver* GetJobDriver() const;
    virtual AsyncJobDriver* GetPermanentJobDriver() const;

    // The match: connected, its description (false when there is none) and its players.
    virtual bool IsInConnectedMatch() const;
    virtual bool GetMatchInfo(MatchInfo& out) const;
    virtual void GetMatchPlayers(std::vector<MatchPlayerInfo>& out) const;
    virtual bool GetMatchPlayer(uint64_t userID, MatchPlayerInfo& out) const;
    // A chat line over the match session to every player, or to one.
    virtual void BroadcastMatchChat(uint8_t flag, const std::u16string& text);
    virtual void SendMatchChat(uint64_t userID, uint8_t flag, const std::u16string& text);

    // The quick-match search is idle (not polling).
    virtual bool IsQuickMatchIdle() const;

    // The first party: its id (false when there is none), whether it is connected, its
    // members, the lobby of its advertisement (false without a party record) and its chat.
    virtual bool GetFirstPartyID(uint64_t& partyID) const;
    virtual bool IsPartyConnected(uint64_t partyID) const;
    virtual bool GetPartyMembers(uint64_t partyID, std::vector<PartyMemberInfo>& out) const;
    virtual bool GetPartyLobby(uint64_t partyID, uint64_t& lobbyID) const;
    virtual void SendPartyText(uint64_t partyID, const std::u16string& text);

    // Whether the command line holds the switch (such as "-show_steam_ids").
    virtual bool HasOption(const char* name) const;
};
}  // namespace Net
