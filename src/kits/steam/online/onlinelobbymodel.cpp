#include "kits/steam/online/onlinelobbymodel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/steamcallbacks.h"

namespace SteamKit::Online
{
namespace
{
using Protocol::LobbyState;

bool IsLobbyID(uint64_t id)
{
    const CSteamID lobby(id);
    return lobby.IsValid() && lobby.GetAccountType() == CSteamID::kAccountTypeChat;
}

bool HasMember(const LobbyState& lobby, uint64_t user)
{
    return std::any_of(lobby.members.begin(), lobby.members.end(),
                       [user](const Protocol::LobbyMember& member) { return member.id == user; });
}

bool UniqueKeys(const std::vector<Protocol::KeyValue>& entries)
{
    // A few keys (as most lobbies hold) are compared pair by pair, without taking memory: first
    // by a word of their length and end bytes, the keys themselves only where those agree.
    constexpr size_t kPairwiseKeys = 16;
    if (entries.size() <= kPairwiseKeys)
    {
        std::array<uint64_t, kPairwiseKeys> marks{};
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const std::string& key = entries[i].key;
            const uint64_t ends =
                key.empty() ? 0
                            : static_cast<uint64_t>(static_cast<uint8_t>(key.front())) |
                                  static_cast<uint64_t>(static_cast<uint8_t>(key.back())) << 8;
            marks[i] = static_cast<uint64_t>(key.size()) << 16 | ends;
            for (size_t j = 0; j < i; ++j)
            {
                if (marks[i] == marks[j] && key == entries[j].key)
                {
                    return false;
                }
            }
        }
        return true;
    }
    // Sorted by length first: keys mostly differ in length, so few comparisons read bytes.
    std::vector<std::string_view> keys;
    keys.reserve(entries.size());
    for (const Protocol::KeyValue& entry : entries)
    {
        keys.emplace_back(entry.key);
    }
    std::sort(keys.begin(), keys.end(),
              [](std::string_view a, std::string_view b)
              { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    return std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}
}  // namespace

const std::string* FindValue(const std::vector<Protocol::KeyValue>& entries, const std::string& key)
{
    for (const Protocol::KeyValue& entry : entries)
    {
        if (entry.key == key)
        {
            return &entry.value;
        }
    }
    return nullptr;
}

bool SetValue(std::vector<Protocol::KeyValue>& entries, const std::string& key,
              const std::string& value)
{
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&key](const Protocol::KeyValue& entry) { return entry.key == key; });
    if (value.empty())
    {
        if (it == entries.end())
        {
            return false;
        }
        entries.erase(it);
        return true;
    }
    if (it == entries.end())
    {
        entries.push_back({key, value});
        return true;
    }
    if (it->value == value)
    {
        return false;
    }
    it->value = value;
    return true;
}

bool OnlineLobbyModel::IsSound(const LobbyState& lobby)
{
    if (!IsLobbyID(lobby.id) || !UniqueKeys(lobby.data))
    {
        return false;
    }
    std::vector<uint64_t> members;
    for (const Protocol::LobbyMember& member : lobby.members)
    {
        if (!UniqueKeys(member.data))
        {
            return false;
        }
        members.push_back(member.id);
    }
    std::sort(members.begin(), members.end());
    if (std::adjacent_find(members.begin(), members.end()) != members.end())
    {
        return false;
    }
    // The owner may be missing for a moment: the service reports a leaving owner's departure
    // before the ownership it moves.
    return true;
}

void OnlineLobbyModel::Forget(bool disconnected)
{
    if (disconnected)
    {
        for (const auto& [id, copy] : m_copies)
        {
            if (copy.member)
            {
                LobbyKicked_t kicked;
                kicked.m_ulSteamIDLobby = id;
                kicked.m_bKickedDueToDisconnect = 1;
                SteamKit::PostCallback(kicked);
            }
        }
    }
    m_copies.clear();
    m_lastList.clear();
    m_pendingEdits.clear();
}

void OnlineLobbyModel::Track(uint32_t callID, CSteamID lobby, LobbyEdit edit)
{
    if (callID != 0)
    {
        m_pendingEdits[callID] = {lobby.ToUint64(), std::move(edit)};
    }
}

void OnlineLobbyModel::Untrack(uint32_t callID)
{
    m_pendingEdits.erase(callID);
}

void OnlineLobbyModel::Reapply(Copy& copy)
{
    for (const auto& [callID, pending] : m_pendingEdits)
    {
        if (pending.lobby == copy.state.id)
        {
            pending.edit(copy.state);
        }
    }
}

const LobbyState* OnlineLobbyModel::Find(CSteamID lobby) const
{
    auto it = m_copies.find(lobby.ToUint64());
    return it != m_copies.end() ? &it->second.state : nullptr;
}

OnlineLobbyModel::Copy* OnlineLobbyModel::FindCopy(CSteamID lobby)
{
    auto it = m_copies.find(lobby.ToUint64());
    return it != m_copies.end() ? &it->second : nullptr;
}

bool OnlineLobbyModel::IsMember(CSteamID lobby) const
{
    auto it = m_copies.find(lobby.ToUint64());
    return it != m_copies.end() && it->second.member;
}

void OnlineLobbyModel::Store(const LobbyState& lobby, bool member)
{
    Copy& copy = m_copies[lobby.id];
    copy.state = lobby;  // over the copy there was: its strings keep their room
    OnStored(copy, member);
}

void OnlineLobbyModel::Store(LobbyState&& lobby, bool member)
{
    Copy& copy = m_copies[lobby.id];
    std::swap(copy.state, lobby);
    OnStored(copy, member);
}

void OnlineLobbyModel::OnStored(Copy& copy, bool member)
{
    copy.member = copy.member || member;
    if (copy.member)
    {
        Reapply(copy);
    }
}

void OnlineLobbyModel::Replace(const LobbyState& lobby)
{
    Copy* copy = FindCopy(CSteamID(lobby.id));
    if (copy != nullptr)
    {
        copy->state = lobby;
        Reapply(*copy);
    }
}

void OnlineLobbyModel::Drop(CSteamID lobby)
{
    m_copies.erase(lobby.ToUint64());
    std::erase_if(m_pendingEdits,
                  [lobby](const auto& entry) { return entry.second.lobby == lobby.ToUint64(); });
}

bool OnlineLobbyModel::SetData(CSteamID lobby, const std::string& key, const std::string& value)
{
    Copy* copy = FindCopy(lobby);
    return copy != nullptr && SetValue(copy->state.data, key, value);
}

bool OnlineLobbyModel::SetMemberData(CSteamID lobby, CSteamID member, const std::string& key,
                                     const std::string& value)
{
    Copy* copy = FindCopy(lobby);
    if (copy == nullptr)
    {
        return false;
    }
    for (Protocol::LobbyMember& entry : copy->state.members)
    {
        if (entry.id == member.ToUint64())
        {
            return SetValue(entry.data, key, value);
        }
    }
    return false;
}

bool OnlineLobbyModel::SetOwner(CSteamID lobby, CSteamID owner)
{
    Copy* copy = FindCopy(lobby);
    if (copy == nullptr || copy->state.owner == owner.ToUint64())
    {
        return false;
    }
    copy->state.owner = owner.ToUint64();
    return true;
}

bool OnlineLobbyModel::SetMemberLimit(CSteamID lobby, uint32_t limit)
{
    Copy* copy = FindCopy(lobby);
    if (copy == nullptr || copy->state.memberLimit == limit)
    {
        return false;
    }
    copy->state.memberLimit = limit;
    return true;
}

bool OnlineLobbyModel::SetType(CSteamID lobby, Protocol::LobbyType type)
{
    Copy* copy = FindCopy(lobby);
    if (copy == nullptr || copy->state.type == type)
    {
        return false;
    }
    copy->state.type = type;
    return true;
}

bool OnlineLobbyModel::SetJoinable(CSteamID lobby, bool joinable)
{
    Copy* copy = FindCopy(lobby);
    if (copy == nullptr || copy->state.joinable == joinable)
    {
        return false;
    }
    copy->state.joinable = joinable;
    return true;
}

const LobbyChatEntry* OnlineLobbyModel::FindChatEntry(CSteamID lobby, uint32_t chatID) const
{
    auto it = m_copies.find(lobby.ToUint64());
    if (it == m_copies.end())
    {
        return nullptr;
    }
    auto entry = it->second.chat.find(chatID);
    return entry != it->second.chat.end() ? &entry->second : nullptr;
}

void OnlineLobbyModel::PostDataUpdate(uint64_t lobby, uint64_t member)
{
    LobbyDataUpdate_t update;
    update.m_ulSteamIDLobby = lobby;
    update.m_ulSteamIDMember = member;
    update.m_bSuccess = 1;
    SteamKit::PostCallback(update);
}

bool OnlineLobbyModel::OnNotice(Protocol::NoticeType type, std::span<const uint8_t> body)
{
    using Protocol::NoticeType;
    const uint64_t self = m_client.GetIdentity().steamID.ToUint64();
    switch (type)
    {
        case NoticeType::LobbyDataChanged:
        {
            Protocol::LobbyDataChangedNotice notice;
            if (!Protocol::ReadBody(body, notice) || !IsSound(notice.lobby) ||
                (notice.memberId != notice.lobby.id && !HasMember(notice.lobby, notice.memberId)))
            {
                return false;
            }
            if (IsMember(CSteamID(notice.lobby.id)))
            {
                Replace(notice.lobby);
                PostDataUpdate(notice.lobby.id, notice.memberId);
            }
            return true;
        }
        case NoticeType::LobbyMembershipChanged:
        {
            Protocol::LobbyMembershipChangedNotice notice;
            if (!Protocol::ReadBody(body, notice) || !IsSound(notice.lobby) ||
                notice.stateBits == 0 || (notice.stateBits & ~0x1Fu) != 0)
            {
                return false;
            }
            const CSteamID lobby(notice.lobby.id);
            if (!IsMember(lobby))
            {
                return true;  // a lobby the user has left since
            }
            if (notice.userChanged == self && (notice.stateBits & Protocol::kMemberEntered) == 0)
            {
                Drop(lobby);  // the user's own leave, as the service saw it
            }
            else
            {
                Replace(notice.lobby);
            }
            LobbyChatUpdate_t update;
            update.m_ulSteamIDLobby = notice.lobby.id;
            update.m_ulSteamIDUserChanged = notice.userChanged;
            update.m_ulSteamIDMakingChange = notice.makingChange;
            update.m_rgfChatMemberStateChange = notice.stateBits;
            SteamKit::PostCallback(update);
            return true;
        }
        case NoticeType::LobbyOwnerChanged:
        {
            Protocol::LobbyOwnerChangedNotice notice;
            if (!Protocol::ReadBody(body, notice) || !IsLobbyID(notice.lobbyId))
            {
                return false;
            }
            const CSteamID lobby(notice.lobbyId);
            Copy* copy = FindCopy(lobby);
            if (copy == nullptr || !copy->member)
            {
                return true;
            }
            if (!HasMember(copy->state, notice.newOwner))
            {
                return false;
            }
            SetOwner(lobby, CSteamID(notice.newOwner));
            PostDataUpdate(notice.lobbyId, notice.lobbyId);
            return true;
        }
        case NoticeType::LobbyChatMessage:
        {
            Protocol::LobbyChatMessageNotice notice;
            if (!Protocol::ReadBody(body, notice) || !IsLobbyID(notice.lobbyId))
            {
                return false;
            }
            Copy* copy = FindCopy(CSteamID(notice.lobbyId));
            if (copy == nullptr || !copy->member)
            {
                return true;
            }
            const uint32_t chatID = m_nextChatID++;
            copy->chat[chatID] = {CSteamID(notice.senderId), notice.message};
            while (copy->chat.size() > kKeptChatEntries)
            {
                copy->chat.erase(copy->chat.begin());
            }
            LobbyChatMsg_t message;
            message.m_ulSteamIDLobby = notice.lobbyId;
            message.m_ulSteamIDUser = notice.senderId;
            message.m_eChatEntryType = k_EChatEntryTypeChatMsg;
            message.m_iChatID = chatID;
            SteamKit::PostCallback(message);
            return true;
        }
        case NoticeType::LobbyInvite:
        {
            Protocol::LobbyInviteNotice notice;
            if (!Protocol::ReadBody(body, notice) || !IsLobbyID(notice.lobbyId))
            {
                return false;
            }
            LobbyInvite_t invite;
            invite.m_ulSteamIDUser = notice.inviterId;
            invite.m_ulSteamIDLobby = notice.lobbyId;
            invite.m_ulGameID = m_client.GetAppID();
            SteamKit::PostCallback(invite);
            return true;
        }
        case NoticeType::LobbyKicked:
        {
            Protocol::LobbyKickedNotice notice;
            if (!Protocol::ReadBody(body, notice) || !IsLobbyID(notice.lobbyId))
            {
                return false;
            }
            const CSteamID lobby(notice.lobbyId);
            if (!IsMember(lobby))
            {
                return true;
            }
            Drop(lobby);
            LobbyKicked_t kicked;
            kicked.m_ulSteamIDLobby = notice.lobbyId;
            kicked.m_ulSteamIDAdmin = notice.adminId;
            kicked.m_bKickedDueToDisconnect = notice.dueToDisconnect ? 1 : 0;
            SteamKit::PostCallback(kicked);
            return true;
        }
        default:
            return false;
    }
}
}  // namespace SteamKit::Online
