#pragma once

// The online client's copies of the lobbies it knows: those the user is a member of (kept up
// to date from the service's answers and notices, each of which carries the lobby's whole
// state), and those found in a list or asked about with RequestLobbyData (as the last answer
// gave them). Reads answer from the copies at once; the owner's writes change the copy at once
// and are sent, so that a second identical write is no change and sends nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamtypes.h"

namespace SteamKit::Online
{
class OnlineClient;

struct LobbyChatEntry
{
    CSteamID sender;
    std::string body;
};

class OnlineLobbyModel
{
public:
    // Chat entries kept for GetLobbyChatEntry, per lobby (the oldest go first).
    static constexpr size_t kKeptChatEntries = 128;

    explicit OnlineLobbyModel(OnlineClient& client) : m_client(client) {}

    // Forgets every copy; `disconnected`: queues a LobbyKicked_t (disconnect) for each lobby
    // the user was a member of.
    void Forget(bool disconnected);
    // A Notice body about lobbies: the copy changes and the callback steammatchmaking.h names
    // is queued. False when the body is not a lobby notice or its reader refuses it (nothing
    // changed then).
    bool OnNotice(Protocol::NoticeType type, std::span<const uint8_t> body);

    // Whether a lobby's state as the service sent it holds together: a lobby id, no key or
    // member twice.
    static bool IsSound(const Protocol::LobbyState& lobby);

    // Copies
    // The copy of `lobby`; null when the client does not know it.
    const Protocol::LobbyState* Find(CSteamID lobby) const;
    bool IsMember(CSteamID lobby) const;
    // Replaces (or makes) the copy of a lobby; `member`: the user is one of its members.
    void Store(const Protocol::LobbyState& lobby, bool member);
    // The same, swapping: `lobby` is left holding what the copy held before (none: empty), so
    // that a list read over it again reuses that room.
    void Store(Protocol::LobbyState&& lobby, bool member);
    void Drop(CSteamID lobby);
    // The lobbies of the last list.
    std::vector<CSteamID>& LastList() { return m_lastList; }
    // The last list's answer as read, kept so that the next one is read into its room.
    Protocol::RequestLobbyListAnswer& ListAnswer() { return m_listAnswer; }

    // The user's own changes; each answers whether the copy changed. An empty value deletes.
    bool SetData(CSteamID lobby, const std::string& key, const std::string& value);
    bool SetMemberData(CSteamID lobby, CSteamID member, const std::string& key,
                       const std::string& value);
    bool SetOwner(CSteamID lobby, CSteamID owner);
    bool SetMemberLimit(CSteamID lobby, uint32_t limit);
    bool SetType(CSteamID lobby, Protocol::LobbyType type);
    bool SetJoinable(CSteamID lobby, bool joinable);

    // The user's own changes still on their way: until the call `callID` ended, each state of
    // the lobby the service sends is taken with the change made again on top, so that a notice
    // sent before the service had the change does not undo it in the copy.
    using LobbyEdit = std::function<void(Protocol::LobbyState&)>;
    void Track(uint32_t callID, CSteamID lobby, LobbyEdit edit);
    void Untrack(uint32_t callID);

    // Chat: entries are numbered by the client as they arrive.
    const LobbyChatEntry* FindChatEntry(CSteamID lobby, uint32_t chatID) const;

private:
    struct Copy
    {
        Protocol::LobbyState state;
        bool member = false;
        std::map<uint32_t, LobbyChatEntry> chat;
    };
    Copy* FindCopy(CSteamID lobby);
    // A member's copy taken from a notice's state (the chat entries stay).
    void Replace(const Protocol::LobbyState& lobby);
    void PostDataUpdate(uint64_t lobby, uint64_t member);

    struct PendingEdit
    {
        uint64_t lobby = 0;
        LobbyEdit edit;
    };
    // The edits of `lobby` still on their way, made again on its copy, in the order sent.
    void Reapply(Copy& copy);
    // A copy just stored: marked a member's where `member`, and its pending edits made again.
    void OnStored(Copy& copy, bool member);

    OnlineClient& m_client;
    std::map<uint64_t, Copy> m_copies;
    std::map<uint32_t, PendingEdit> m_pendingEdits;  // by call id
    std::vector<CSteamID> m_lastList;
    Protocol::RequestLobbyListAnswer m_listAnswer;
    uint32_t m_nextChatID = 1;
};

// Reads and writes a list of keys and values: "" for a key without value; SetValue deletes the
// key for an empty value and answers whether the list changed.
const std::string* FindValue(const std::vector<Protocol::KeyValue>& entries,
                             const std::string& key);
bool SetValue(std::vector<Protocol::KeyValue>& entries, const std::string& key,
              const std::string& value);
}  // namespace SteamKit::Online
